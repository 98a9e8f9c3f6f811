#pragma once

#include <QPointer>
#include <QWidget>

#include "navigation.h"

// The application root: the white wrapper around the page stack, the screen metrics and
// the models. It holds no page stack while its area has no width or no height.
class MyApp : public QWidget
{
    Q_OBJECT
public:
    explicit MyApp(QWidget *parent = nullptr, int transitionMs = -1);
    ~MyApp() override;

    PageStack *pageStack() const { return m_stack; }

Q_SIGNALS:
    // The page stack exists (made at the first layout with an area).
    void pageStackReady(PageStack *stack);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    // A request to close the window (a window manager's Alt+F4) does not end the kiosk;
    // stopping it is the service's job.
    void closeEvent(QCloseEvent *event) override;

private:
    struct _MyAppState;
    void layoutRoot();
    void buildAppConfiguration();
    void afterFirstFrame();

    std::unique_ptr<_MyAppState> m_state;
    QPointer<PageStack> m_stack;
    int m_transitionMs;
};

class ImgProvider;
class OrderProvider;

// Registers the factories of the two models on the settings of this run.
void installModelFactories();
// Connects a model's page requests to the navigation; what the factories do.
ImgProvider *wireModel(ImgProvider *model);
OrderProvider *wireModel(OrderProvider *model);
