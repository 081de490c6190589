#pragma once

#include <QString>

class QObject;
class QWidget;

// Translation of a window from the current language file.
//
// Every control of a window is known by a name and, when it belongs to a control array,
// an index:
//   - the name is QObject::objectName();
//   - the array index is the dynamic property "tavi_index" (int, >= 0); controls that are
//     no array members have no such property.
// Windows mark their controls with set_control(), e.g. set_control(check, "Check_adm", 3).
// The window's own objectName() names its section in the language file.
//
// For each named child object of the window (widgets, menus and actions, depth first in
// creation order; Qt's internal "qt_" objects are passed through), with
// id = name + index in decimal ("" for no index):
//   "t_" + id  replaces the Text:    QLineEdit, QPlainTextEdit, QTextEdit (plain text),
//                                    an editable QComboBox (its edit text), a spin box's
//                                    text at its lowest value (special value text)
//   "c_" + id  replaces the Caption: QLabel, QAbstractButton, QGroupBox title, QMenu
//                                    title, QAction text; for a QTabWidget whose name
//                                    begins "SSTab", the caption of its current tab
//   "i_" + id  replaces the tool tip of a widget (actions have none of their own)
// A property is replaced only when the file's value is not empty, the control has the
// property, its current value is not empty and the two differ: a control with an empty
// design text keeps it. For a QTabWidget whose name begins "SSTab", tab i (i = 1 .. count-1)
// takes "c_" + id + "_" + i under the same rule; tab 0 is reached through its caption.
// The column headers of a list view (QTreeWidget) take "c_" + id + "_" + column, columns
// counted from 1. The window's own title takes "Caption" under the same rule.
//
// Does nothing when no language is loaded. Returns true. GUI thread only.
bool translate_window(QWidget* window);

inline constexpr const char* kControlIndexProperty = "tavi_index";
// Marks a part of a window that has a section of its own in the language file (a page built
// on its own and placed in a window, e.g. a tab): the window's translation translates that
// part and its controls from the part's section (its objectName()), not from the window's.
inline constexpr const char* kOwnSectionProperty = "tavi_own_section";
// Marks the inner parts of a composite control, which translation leaves alone.
inline constexpr const char* kInnerPartProperty = "tavi_inner_part";

// Names a control and, with index >= 0, makes it member index of a control array.
void set_control(QObject* control, const QString& name, int index = -1);
// The array index of a control, -1 when it is no array member.
int control_index(const QObject* control);
