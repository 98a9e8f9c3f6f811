#pragma once

#include "permission_kinds.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <functional>

// The try-on page's permission requests on their way to the visitor. A page may ask as
// often as it likes; the visitor sees one dialog at a time, answers each kind at most a
// few times a visit, and never sees one while a photo is being taken or looked at.
// - Requests of a kind that is already waiting or on screen share that dialog's answer.
// - A kind the visitor denied is denied from then on without a dialog.
// - A kind asked more than maxDialogs times is denied from then on without a dialog.
// - While dialogs are held back (countdown, capture, preview) requests wait; a dialog on
//   screen then is taken down and shown again later.
class PermissionQueue
{
public:
    using Answer = std::function<void(PermissionDecision)>;
    struct Hooks {
        std::function<void(PermissionKind)> show; // put a dialog for the kind on screen
        std::function<void()> withdraw;           // take it down unanswered
        std::function<void(const QString &)> refused; // a request denied without a dialog
    };

    explicit PermissionQueue(Hooks hooks, int maxDialogs = 3);

    void request(PermissionKind kind, Answer answer);
    // The visitor answered the dialog on screen (none: dismissed it).
    void answered(PermissionDecision decision);
    void setDialogsAllowed(bool allowed);
    // The page has gone: every waiting request is answered none.
    void close();

    bool dialogShown() const { return m_showing; }
    int waiting() const { return int(m_queue.size()); }

private:
    struct Entry {
        PermissionKind kind;
        QList<Answer> answers;
    };
    void showNext();

    Hooks m_hooks;
    int m_maxDialogs;
    QList<Entry> m_queue; // the first is the one on screen while m_showing
    QSet<PermissionKind> m_denied;
    QHash<PermissionKind, int> m_asked;
    bool m_allowed = true;
    bool m_showing = false;
    bool m_closed = false;
};
