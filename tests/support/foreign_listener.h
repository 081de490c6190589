#pragma once

#include <QString>

#include <sys/types.h>

// A local socket listening at a path on behalf of another user: a child process binds it,
// gives the socket file to that user, drops to that user's ids and listens, so a peer check
// (SO_PEERCRED) sees the other user. Needs root (ok() is false otherwise); the child is
// killed and the socket file removed on destruction.
class ForeignListener {
public:
    explicit ForeignListener(const QString& path, uid_t uid = kNobody);
    ~ForeignListener();

    ForeignListener(const ForeignListener&) = delete;
    ForeignListener& operator=(const ForeignListener&) = delete;

    bool ok() const { return pid_ > 0; }

    static constexpr uid_t kNobody = 65534;

private:
    QString path_;
    pid_t pid_ = -1;
};
