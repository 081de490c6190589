#pragma once

#include <QString>

// The computer's host name, read once when the object is created.
class clsHostInformation {
public:
    clsHostInformation();

    // The name the system reports for the local host, up to its first NUL; empty when the
    // system call fails.
    QString HostName() const { return hostName_; }

private:
    QString hostName_;
};
