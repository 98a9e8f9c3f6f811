/*
 * Sums the resident memory of this process and all its descendants on Linux; it returns nullopt on
 * other platforms or when no process could be read. It first maps each parent pid to its children
 * from every /proc/<pid>/stat, then walks that map from its own pid. For each process it visits,
 * it adds the resident page count from statm times the page size.
 */
#include "process_tree.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <QMultiHash>

#ifdef Q_OS_LINUX
#include <unistd.h>
#endif

std::optional<qint64> ProcessTree::residentBytes()
{
#ifdef Q_OS_LINUX
    // Parents from /proc/*/stat; the browser's helpers are children of children.
    QMultiHash<qint64, qint64> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // "pid (comm) state ppid ...": comm may hold blanks and parentheses.
        const qsizetype close = line.lastIndexOf(')');
        // After ") " come the state and then the parent pid. For example, "42 (a) b) S 7 ..."
        // splits into "S", "7", and so on, which gives parent 7.
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (rest.size() > 1)
            children.insert(rest.at(1).toLongLong(), pid);
    }
    const long page = sysconf(_SC_PAGESIZE);
    qint64 total = 0;
    bool any = false;
    QList<qint64> todo{qint64(getpid())};
    while (!todo.isEmpty()) {
        const qint64 pid = todo.takeLast();
        QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
        if (statm.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> fields = statm.readAll().split(' ');
            if (fields.size() > 1) {
                // The second statm field is resident pages: 2500 pages of 4096 bytes add
                // 10,240,000.
                total += fields.at(1).toLongLong() * page;
                any = true;
            }
        }
        // A stack-based walk: a process that has exited by now fails to open, so it adds nothing
        // and its remaining children are still queued.
        todo += children.values(pid);
    }
    return any ? std::optional<qint64>(total) : std::nullopt;
#else
    return std::nullopt;
#endif
}
