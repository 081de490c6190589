#pragma once

class Tavi_WebClient;
class WebClient_Class;
class WindowHost;

// The web client windows from the window library, registered with the web clients
// (WebClient_Class::windows()). One window per web client, made when it is first opened
// (hidden, loaded) as a child window of the host; a window the operator closed is made
// again the next time. A window goes with its web client.

// Registers the windows of host (the main window calls it as it connects to the registry).
void install_webclient_windows(WindowHost& host);
// Unregisters them and discards the windows, when host is the one installed.
void uninstall_webclient_windows(WindowHost& host);

// The window a web client has now, nullptr when it has none.
Tavi_WebClient* webclient_window(const WebClient_Class& client);
