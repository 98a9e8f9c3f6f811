#pragma once

#include <QFile>
#include <QString>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

// Standard output into a file for as long as it lives (or until release()), for tests that
// read what the kiosk said on its console. The file is read after the release.
class StdoutCapture
{
public:
    explicit StdoutCapture(const QString &file)
    {
        std::fflush(stdout);
        m_saved = ::dup(1);
        const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        m_ok = m_saved >= 0 && fd >= 0 && ::dup2(fd, 1) == 1;
        if (fd >= 0)
            ::close(fd);
    }
    ~StdoutCapture() { release(); }
    StdoutCapture(const StdoutCapture &) = delete;
    StdoutCapture &operator=(const StdoutCapture &) = delete;

    bool ok() const { return m_ok; }
    void release()
    {
        if (m_saved < 0)
            return;
        std::fflush(stdout);
        ::dup2(m_saved, 1);
        ::close(m_saved);
        m_saved = -1;
    }

private:
    int m_saved = -1;
    bool m_ok = false;
};
