/*
 * Root widget of the kiosk. It paints white, derives the screen metrics from its own size, and
 * builds the page stack the first time it has a non-empty area, starting it with a black
 * placeholder page. After the first paint, a zero-delay timer applies the window mode and pushes
 * the home page, so the first frame is already on screen. The file also connects the models' page
 * requests to navigation and registers the model factories, which read the shared Settings when
 * present and keep their defaults otherwise.
 */
#include "app.h"

#include "constants.h"
#include "home_page.h"
#include "idle_return.h"
#include "image_provider.h"
#include "models.h"
#include "navigation.h"
#include "order_provider.h"
#include "platform/console.h"
#include "platform/printer_status.h"
#include "platform/settings.h"
#include "platform/window_mode.h"
#include "printing_page.h"
#include "filter_page.h"
#include "screen_metrics.h"

#include <QPainter>
#include <QResizeEvent>
#include <QCloseEvent>
#include <QTimer>
#include <QWindow>

// Per-instance flags are kept behind a pointer so that the header stays free of them.
struct MyApp::_MyAppState {
    bool firstFrameSeen = false;
};

MyApp::MyApp(QWidget *parent, int transitionMs)
    : QWidget(parent)
    , m_state(std::make_unique<_MyAppState>())
    , m_transitionMs(transitionMs < 0 ? PageStack::defaultTransitionMs : transitionMs)
{
    setWindowTitle(QString());
    // paintEvent fills the whole area, so Qt can skip clearing the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

MyApp::~MyApp() = default;

void MyApp::closeEvent(QCloseEvent *event)
{
    // The kiosk's own quit closes its windows too (not spontaneous): that one goes on.
    if (!event->spontaneous()) {
        event->accept();
        return;
    }
    Console::line(QStringLiteral("ignored a request to close the kiosk's window"));
    event->ignore();
}

ImgProvider *wireModel(ImgProvider *model)
{
    // The model is the context object, so the connection lasts exactly as long as the model. Each
    // request pushes a new FilterPage.
    QObject::connect(model, &ImgProvider::filterPageRequested, model, [] { navP(new FilterPage); });
    return model;
}

OrderProvider *wireModel(OrderProvider *model)
{
    QObject::connect(model, &OrderProvider::printingPageRequested, model, [] { navP(new PrintingPage); });
    QObject::connect(model, &OrderProvider::homePageRequested, model, [] { navPARU(new HomePage); });
    return model;
}

void installModelFactories()
{
    // The first factory builds the catalogue model and the second builds the order model.
    Models::setFactories(
        [] {
            const Settings *s = Settings::shared();
            return wireModel(new ImgProvider(Assets::dir(), s ? s->defaultLink() : QString()));
        },
        [] {
            const Settings *s = Settings::shared();
            PrintConfig config;
            OrderProvider::Timing timing;
            // Without shared Settings, config and timing keep their own defaults, and only the
            // frame path and printer probe are set.
            if (s) {
                config.photoDir = s->photoDir();
                config.program = s->printProgram();
                config.arguments = s->printArguments();
                config.printer = s->printer();
                // Seconds are turned into milliseconds: the default 120 becomes 120000.
                timing.watchdogMs = s->orderWatchdogSeconds() * 1000;
                timing.failurePauseMs = s->failurePauseMs();
                timing.printTimeoutMs = s->printTimeoutSeconds() * 1000;
            }
            config.framePath = Assets::path(QStringLiteral("assets/frame.png"));
            auto *orders = new OrderProvider(config, timing);
            orders->setPrinterProbe(PrinterProbe::make());
            return wireModel(orders);
        });
}

void MyApp::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutRoot();
}

void MyApp::layoutRoot()
{
    // The window's ratio is used once the widget has a native window, and the widget's own ratio
    // before that.
    const double dpr = windowHandle() ? windowHandle()->devicePixelRatio() : devicePixelRatioF();
    // The metrics are updated even for an empty size, before the early return.
    ScreenMetrics::set(width(), height(), dpr);
    if (width() == 0 || height() == 0) {
        // An empty box: pages already made are kept, hidden, until the area comes back.
        if (m_stack)
            m_stack->hide();
        return;
    }
    buildAppConfiguration();
}

void MyApp::buildAppConfiguration()
{
    // Width and height are logged on every layout with a non-empty area.
    Console::line(QString::number(width()));
    Console::line(QString::number(height()));
    // The stack is built only once. m_stack is a QPointer, so if the stack is destroyed it reads
    // null and the next layout builds a new one.
    if (!m_stack) {
        m_stack = new PageStack(this, m_transitionMs);
        Constants::navState().attach(m_stack);
        const Settings *settings = Settings::shared();
        // Zero or a negative value turns off the return after inactivity.
        const int idleSeconds = settings ? settings->idleSeconds() : IdleReturn::defaultIdleMs / 1000;
        if (idleSeconds > 0)
            new IdleReturn(m_stack, idleSeconds * 1000, m_stack);
        // This is emitted before the placeholder is pushed, so listeners receive an empty stack.
        Q_EMIT pageStackReady(m_stack);
        // The black placeholder fills the stack until the home page arrives after the first paint.
        auto *initial = new QWidget;
        initial->setAttribute(Qt::WA_OpaquePaintEvent);
        initial->setAutoFillBackground(true);
        QPalette palette = initial->palette();
        palette.setColor(QPalette::Window, Qt::black);
        initial->setPalette(palette);
        // The geometry is set before push, so the first page gets the final size.
        m_stack->setGeometry(rect());
        m_stack->push(initial);
    }
    // Every layout resizes the stack to the root and shows it again after a period with an empty
    // area.
    m_stack->setGeometry(rect());
    m_stack->show();
}

void MyApp::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Qt::white);
    // The flag makes the deferred start happen only once, however many times the widget repaints.
    if (!m_state->firstFrameSeen) {
        m_state->firstFrameSeen = true;
        // With a zero-delay timer, the call runs after this paint has returned, so the white frame
        // is shown before the window mode changes.
        QTimer::singleShot(0, this, [this] { afterFirstFrame(); });
    }
}

void MyApp::afterFirstFrame()
{
    WindowMode::apply(this);
    // The home page is pushed on top of the black placeholder.
    navP(new HomePage);
}
