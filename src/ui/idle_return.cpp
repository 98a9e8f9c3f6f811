#include "idle_return.h"

#include "screen_of.h"

#include "camera_page.h"
#include "home_page.h"
#include "navigation.h"
#include "platform/console.h"

#include <QCoreApplication>
#include <QEvent>

IdleReturn::IdleReturn(PageStack *stack, int idleMs, QObject *parent)
    : QObject(parent)
    , m_stack(stack)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(idleMs);
    connect(&m_timer, &QTimer::timeout, this, &IdleReturn::expired);
    // A new screen counts as something happening: the wait starts again with it. So does
    // the end of a countdown or capture: the visitor gets the whole wait from then on.
    auto follow = [this] {
        if (auto *camera = m_stack ? qobject_cast<CameraPage *>(m_stack->top()) : nullptr)
            connect(camera, &CameraPage::readyAgain, &m_timer, qOverload<>(&QTimer::start), Qt::UniqueConnection);
    };
    connect(stack, &PageStack::pagesChanged, this, [this, follow] {
        m_timer.start();
        follow();
    });
    follow();
    QCoreApplication::instance()->installEventFilter(this);
    m_timer.start();
}

IdleReturn::~IdleReturn()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

QString IdleReturn::leavableScreen(QWidget *page)
{
    // Mid-photo (counting down or capturing) a visitor is there, whatever the taps say.
    if (auto *camera = qobject_cast<CameraPage *>(page); camera && camera->isBusy())
        return {};
    switch (const Screen screen = screenOf(page)) {
    case Screen::gender:
    case Screen::outfit:
    case Screen::tryon:
    case Screen::preview:
        return Screens::spoken(screen);
    case Screen::attract:
    case Screen::printing:
        break;
    }
    return {};
}

bool IdleReturn::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
    case QEvent::KeyPress:
        m_timer.start();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void IdleReturn::expired()
{
    if (!m_stack)
        return;
    const QString screen = leavableScreen(m_stack->top());
    if (screen.isEmpty()) {
        // Mid-photo, printing or attracting: look again a full interval later.
        m_timer.start();
        return;
    }
    Console::line(QStringLiteral("nobody tapped for %1 s on the %2 screen: back to the attract screen")
                      .arg(m_timer.interval() / 1000.0)
                      .arg(screen));
    // The pages go with the stack; a try-on page lets its browser go as it leaves.
    navPARU(new HomePage);
    Q_EMIT returnedHome();
}
