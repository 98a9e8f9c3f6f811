/*
 * Shows a permission question as an overlay that covers its parent widget: a translucent layer
 * painted over the whole parent, with a white card centred on it that holds a title, the
 * permission's name, and Deny and Allow buttons. ask() builds the overlay on the global context
 * widget and connects answered to the caller's callback. The buttons, a release outside the card
 * and dismiss() all go through finish(), which emits answered once and schedules deletion;
 * withdraw() removes the overlay without emitting. An event filter on the parent keeps the overlay
 * the parent's size, and resizeEvent re-centres the card.
 */
#include "permission_dialog.h"

#include "constants.h"
#include "shared_looks.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

PermissionDialog::PermissionDialog(PermissionKind kind, QWidget *context)
    : QWidget(context)
    , m_kind(kind)
    , m_card(new QWidget(this))
{
    m_card->setAttribute(Qt::WA_NoMousePropagation); // a tap on the card is not a tap outside
    m_card->setAutoFillBackground(true);
    QPalette palette = m_card->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    m_card->setPalette(palette);

    auto *title = new QLabel(this->title(), m_card);
    title->setFont(Looks::font(24, true));
    auto *content = new QLabel(this->content(), m_card);
    content->setFont(Looks::font(18, false));
    content->setWordWrap(true);
    auto *deny = new QPushButton(QCoreApplication::translate("Screens", "Deny"), m_card);
    auto *allow = new QPushButton(QCoreApplication::translate("Screens", "Allow"), m_card);
    for (QPushButton *button : {deny, allow}) {
        button->setFlat(true);
        button->setFont(Looks::font(18, true));
        button->setMinimumHeight(48);
    }
    m_deny = deny;
    m_allow = allow;
    connect(deny, &QPushButton::clicked, this, [this] { finish(PermissionDecision::deny); });
    connect(allow, &QPushButton::clicked, this, [this] { finish(PermissionDecision::allow); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(deny);
    buttons->addWidget(allow);
    auto *layout = new QVBoxLayout(m_card);
    layout->setContentsMargins(24, 24, 24, 12);
    layout->setSpacing(16);
    layout->addWidget(title);
    layout->addWidget(content);
    layout->addLayout(buttons);

    // The filter lets eventFilter follow the parent's later resizes; the geometry set here covers
    // the parent from the start.
    if (context) {
        context->installEventFilter(this);
        setGeometry(context->rect());
    }
    // Card width is the overlay width less 24 on each side, capped at 640 and never below 200: an
    // 800-wide overlay gives 640, a 400-wide one 352 and a 100-wide one 200.
    m_card->setFixedWidth(qMax(qMin(width() - 48, 640), 200));
    m_card->adjustSize();
    // A card taller than the overlay gets a negative y and is cut at the top and bottom.
    m_card->move((width() - m_card->width()) / 2, (height() - m_card->height()) / 2);
    // show and raise put the overlay above siblings created earlier on the parent, so the barrier
    // catches taps meant for them.
    show();
    raise();
}

QString PermissionDialog::title() const
{
    return QCoreApplication::translate("Screens", "WebView permission requested");
}

QString PermissionDialog::content() const
{
    return QCoreApplication::translate("Screens", "WebView has requested permission '%1'").arg(permissionKindName(m_kind));
}

PermissionDialog *PermissionDialog::ask(PermissionKind kind, QObject *receiver, std::function<void(PermissionDecision)> done)
{
    QWidget *context = Constants::globalContext();
    // With no context, done runs synchronously with none before ask returns, so a caller can get
    // its answer during the call itself.
    if (!context) {
        done(PermissionDecision::none);
        return nullptr;
    }
    auto *dialog = new PermissionDialog(kind, context);
    // The connection has receiver as its context, so if receiver is destroyed first the connection
    // goes with it and done is never called.
    connect(dialog, &PermissionDialog::answered, receiver, std::move(done));
    return dialog;
}

void PermissionDialog::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), QColor(0, 0, 0, 138)); // the usual modal barrier
}

void PermissionDialog::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_card->setFixedWidth(qMax(qMin(width() - 48, 640), 200));
    m_card->adjustSize();
    m_card->move((width() - m_card->width()) / 2, (height() - m_card->height()) / 2);
}

void PermissionDialog::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press keeps it from the widgets beneath; the outcome is decided on release.
    event->accept();
}

void PermissionDialog::mouseReleaseEvent(QMouseEvent *event)
{
    // The card is a child, so its geometry is in the overlay's coordinates, like the event
    // position. Releases over the card do not arrive here because of WA_NoMousePropagation.
    if (!m_card->geometry().contains(event->position().toPoint()))
        finish(PermissionDecision::none);
}

bool PermissionDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void PermissionDialog::finish(PermissionDecision decision)
{
    // m_done makes finish and withdraw one-shot, so a second click, or a dismiss after withdraw,
    // does nothing and answered is emitted at most once.
    if (m_done)
        return;
    m_done = true;
    hide();
    // deleteLater is used because finish runs inside a button's clicked signal: the object must
    // outlive this call, and the emit below still runs on a live object.
    deleteLater();
    Q_EMIT answered(decision);
}

void PermissionDialog::withdraw()
{
    if (m_done)
        return;
    // The same steps as finish, without the signal, so the receiver's callback never runs for this
    // dialog.
    m_done = true;
    hide();
    deleteLater();
}
