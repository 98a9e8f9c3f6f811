#include "home_page.h"

#include <QClipboard>
#include <QGuiApplication>

#include "image_provider.h"
#include "models.h"
#include "navigation.h"
#include "order_provider.h"
#include "platform/console.h"
#include "platform/looped_animation.h"
#include "platform/settings.h"
#include "platform/window_mode.h"
#include "select_gender.h"

#include <QPainter>
#include <QTimer>

HomePage::HomePage(QWidget *parent)
    : TapArea(parent)
    , m_movie(new LoopedAnimation(Assets::path(QStringLiteral("assets/home.gif")), this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (!m_movie->isValid())
        Console::line(QStringLiteral("cannot load the attract animation %1").arg(m_movie->fileName()));
    connect(m_movie, &LoopedAnimation::frameChanged, this, [this] { update(); });
    connect(this, &TapArea::tapped, this, [] { navP(new SelectGender); });
}

void HomePage::showEvent(QShowEvent *event)
{
    TapArea::showEvent(event);
    if (!m_startedUp)
        startUp();
    m_movie->start();
}

void HomePage::hideEvent(QHideEvent *event)
{
    TapArea::hideEvent(event);
    m_movie->pause();
}

// Once per home screen: what the next visit needs, fetched while the attract loop plays.
void HomePage::startUp()
{
    m_startedUp = true;
    // Nothing the last visitor or their try-on page copied is left for the next one.
    if (QClipboard *clipboard = QGuiApplication::clipboard()) {
        clipboard->clear(QClipboard::Clipboard);
        if (clipboard->supportsSelection())
            clipboard->clear(QClipboard::Selection);
    }
    Models::order().getOrder();
    Models::img().loadLinks();
    m_windowModePending = true;
}

void HomePage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QImage &frame = m_movie->currentFrame();
    if (frame.isNull()) {
        painter.fillRect(rect(), Qt::black);
    } else { // the frame covers the page: nothing to clear under it
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(rect()), frame); // stretched on both axes, never letterboxed
    }
    if (m_windowModePending) {
        m_windowModePending = false;
        QTimer::singleShot(0, this, [this] {
            WindowMode::apply(window());
            Q_EMIT windowModeApplied();
        });
    }
}
