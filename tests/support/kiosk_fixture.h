/*
 * Builds a window of the given size that holds a PageStack, points the global navigation state at
 * that stack, and installs model factories and short camera timings, so a test can show one page
 * and inspect it with top() and drive it with tap(). The constructor changes process-wide settings
 * (asset directory, screen metrics, navigation, models, camera defaults), and the destructor
 * resets the models and clears the camera defaults.
 */
#pragma once

// A kiosk window of a chosen size with its page stack attached and the two models made by
// the test, so each screen can be driven on its own.
#include "app.h"
#include "camera_page.h"
#include "constants.h"
#include "image_provider.h"
#include "models.h"
#include "navigation.h"
#include "order_provider.h"
#include "platform/settings.h"
#include "screen_metrics.h"

#include <QTest>
#include <QWidget>

struct KioskFixture {
    QWidget window;
    PageStack *stack;

    explicit KioskFixture(QSize size = QSize(1080, 1920), PrintConfig print = {}, OrderProvider::Timing timing = {}, int transitionMs = 0)
    {
        Assets::setDir(qEnvironmentVariable("KIOSK_ASSETS"));
        ScreenMetrics::set(size.width(), size.height(), 1.0);
        window.resize(size);
        stack = new PageStack(&window, transitionMs);
        stack->setGeometry(QRect(QPoint(0, 0), size));
        Constants::navState().attach(stack);
        Models::reset();
        // This is set before the order factory lambda below copies print, so every OrderProvider
        // it builds gets this frame path.
        print.framePath = Assets::path(QStringLiteral("assets/frame.png"));
        Models::setFactories([] { return wireModel(new ImgProvider(Assets::dir(), QStringLiteral("http://127.0.0.1:1/default"))); },
                             [print, timing] { return wireModel(new OrderProvider(print, timing)); });
        CameraPage::Options camera;
        camera.browser = false;
        camera.veilMs = 50;
        camera.tickMs = 20;
        camera.doubleTapMs = 60;
        CameraPage::setDefaultOptions(camera);
        window.show();
    }

    ~KioskFixture()
    {
        Models::reset();
        CameraPage::setDefaultOptions(std::nullopt);
    }

    template<typename T>
    T *top() const
    {
        return qobject_cast<T *>(stack->top());
    }

    static void tap(QWidget *widget, QPoint at = QPoint(-1, -1))
    {
        // (-1,-1) means no point was given, so the press and release land on the widget's centre.
        if (at == QPoint(-1, -1))
            at = widget->rect().center();
        QTest::mousePress(widget, Qt::LeftButton, {}, at);
        QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
    }
};
