#pragma once

class WindowHost;

// The FTP side of the web clients (site_transfer()): per webcam one FtpUpload, which
// performs the connection test and the upload also when nobody looks, and its FTP log
// window in the host's window area, which shows what it does; the FTP browser for the
// remote folder. The main window installs it as it connects to the registry.
void install_site_transfer(WindowHost& host);
// Unregisters the functions and discards the uploads and their windows.
void uninstall_site_transfer(WindowHost& host);
