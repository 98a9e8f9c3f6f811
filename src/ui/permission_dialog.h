#pragma once

#include "permission_kinds.h"

#include <QWidget>
#include <functional>

// A modal dialog over the whole application, drawn inside the kiosk window: a dimming
// barrier and a card. A tap on the barrier dismisses it without an answer.
class PermissionDialog : public QWidget
{
    Q_OBJECT
public:
    PermissionDialog(PermissionKind kind, QWidget *context);

    QString title() const;
    QString content() const;
    QWidget *denyButton() const { return m_deny; }
    QWidget *allowButton() const { return m_allow; }
    QWidget *card() const { return m_card; }

    // Opens a dialog on the global context; done gets the answer (none when dismissed or
    // when there is no context yet, and then no dialog is returned).
    static PermissionDialog *ask(PermissionKind kind, QObject *receiver, std::function<void(PermissionDecision)> done);
    // Closes the dialog without an answer.
    void dismiss() { finish(PermissionDecision::none); }
    // Takes the dialog off the screen without an answer: its question is asked again later.
    void withdraw();

Q_SIGNALS:
    void answered(PermissionDecision decision);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void finish(PermissionDecision decision);

    PermissionKind m_kind;
    QWidget *m_card;
    QWidget *m_deny;
    QWidget *m_allow;
    bool m_done = false;
};
