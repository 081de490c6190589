#pragma once

#include <QString>

#include <functional>

class QWidget;

// A further tab of the webcam configuration window, made by another subsystem (registered
// by the main window as it connects to the registry). The factory makes the page for a
// webcam as the window is made; the window shows it after its own six tabs, fills it with
// load after its own Laden and calls save after its own Speichern on OK and Übernehmen (a
// save that returns false keeps the window open on OK).
struct ConfigPage {
    QWidget* widget = nullptr; // parented to the window's tab control; nullptr: no tab
    QString caption;
    std::function<void()> load;
    std::function<bool()> save;
};
using ConfigPageFactory = std::function<ConfigPage(const QString& webcam, QWidget* parent)>;

// Registers the factory (an empty one removes it). Windows made afterwards get the page.
void set_config_page_factory(ConfigPageFactory factory);
const ConfigPageFactory& config_page_factory();
