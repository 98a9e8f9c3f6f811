/*
 * Routes a page's permission requests to the visitor one dialog at a time. request files each
 * answer under its kind. showNext puts the front entry on screen through the show hook. answered
 * takes that entry off, calls every answer gathered for its kind, then shows the next one.
 * setDialogsAllowed(false) withdraws a dialog on screen but leaves its entry at the front, so it
 * comes back later; close answers everything none and refuses all later requests.
 */
#include "permission_queue.h"

QString permissionKindName(PermissionKind kind)
{
    // Indexed by the enum's value, so this order must follow PermissionKind's numbering: camera,
    // which is 2, gives "PermissionKind.camera".
    static const char *names[] = {"unknown", "microphone", "camera", "geoLocation", "notifications", "otherSensors", "clipboardRead"};
    return QStringLiteral("PermissionKind.") + QLatin1String(names[int(kind)]);
}

PermissionQueue::PermissionQueue(Hooks hooks, int maxDialogs)
    : m_hooks(std::move(hooks))
    , m_maxDialogs(maxDialogs)
{
}

void PermissionQueue::request(PermissionKind kind, Answer answer)
{
    if (m_closed) {
        answer(PermissionDecision::none);
        return;
    }
    if (m_denied.contains(kind)) {
        m_hooks.refused(QStringLiteral("%1 was denied in this visit: denied again without a dialog").arg(permissionKindName(kind)));
        answer(PermissionDecision::deny);
        return;
    }
    // A kind already waiting or on screen takes the new answer into its entry; this does not count
    // toward maxDialogs.
    for (Entry &entry : m_queue) {
        if (entry.kind == kind) {
            entry.answers << std::move(answer);
            return;
        }
    }
    // m_asked grows only when a new entry is queued. With maxDialogs 3, a fourth separate dialog
    // for the same kind is refused here.
    if (m_asked.value(kind) >= m_maxDialogs) {
        m_hooks.refused(QStringLiteral("%1 asked more than %2 times in this visit: denied without a dialog").arg(permissionKindName(kind)).arg(m_maxDialogs));
        answer(PermissionDecision::deny);
        return;
    }
    ++m_asked[kind];
    m_queue << Entry{kind, {std::move(answer)}};
    showNext();
}

void PermissionQueue::showNext()
{
    if (!m_allowed || m_showing || m_queue.isEmpty() || m_closed)
        return;
    m_showing = true;
    m_hooks.show(m_queue.first().kind);
}

void PermissionQueue::answered(PermissionDecision decision)
{
    // An answer with no dialog on screen, such as one arriving after a withdraw, is ignored.
    if (!m_showing || m_queue.isEmpty())
        return;
    m_showing = false;
    const Entry entry = m_queue.takeFirst();
    if (decision == PermissionDecision::deny)
        m_denied.insert(entry.kind);
    for (const Answer &answer : entry.answers)
        answer(decision);
    showNext();
}

void PermissionQueue::setDialogsAllowed(bool allowed)
{
    if (allowed == m_allowed)
        return;
    m_allowed = allowed;
    if (!allowed && m_showing) {
        m_showing = false;
        m_hooks.withdraw();
    }
    showNext();
}

void PermissionQueue::close()
{
    if (m_closed)
        return;
    m_closed = true;
    if (m_showing) {
        m_showing = false;
        m_hooks.withdraw();
    }
    // Taken out before the callbacks run, so an answer that calls back into the queue finds it
    // already empty.
    const QList<Entry> waiting = std::exchange(m_queue, {});
    for (const Entry &entry : waiting)
        for (const Answer &answer : entry.answers)
            answer(PermissionDecision::none);
}
