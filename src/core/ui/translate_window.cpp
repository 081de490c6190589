/*
 * Translates a window's texts from the current language file. It sets the window title from its
 * section's Caption key, then gives each named child its text, caption and tool tip from the keys
 * t_, c_ and i_ followed by the control's name and index. Children marked with kOwnSectionProperty
 * are read from a section named after themselves. A value replaces a text only when both are
 * non-empty and they differ, so missing keys and empty controls keep what they have. Pairs of get
 * and set lambdas let the same replacement rule serve every kind of control.
 */
#include "core/ui/translate_window.h"

#include "core/languages.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QWidget>

#include <functional>
#include <optional>

namespace {

// A readable and writable text property of one control.
struct Property {
    // Reads the current text of the control.
    std::function<QString()> get;
    // Writes a new text to the control.
    std::function<void(const QString&)> set;
};

// SSTab widgets are recognised by their name prefix, and other tab widgets get no tab texts
// translated.
bool is_sstab(const QObject* o) {
    return qobject_cast<const QTabWidget*>(o) &&
           o->objectName().startsWith(QStringLiteral("SSTab"));
}

// A composite control (captioned field, tip box, frame) is translated as a whole by its own
// name, through its "Caption" and "Text" properties. Its inner parts carry the property
// kInnerPartProperty and are not controls of the window; a frame's contents are.
bool is_composite(const QObject* o) {
    // Any object with a Caption meta-property counts as composite, whatever its class.
    return o->metaObject()->indexOfProperty("Caption") >= 0;
}

std::optional<Property> meta_property(QObject* o, const char* name) {
    // The lambdas keep name as a raw pointer, so it must outlive the Property; the callers here
    // pass string literals.
    if (o->metaObject()->indexOfProperty(name) < 0) return std::nullopt;
    return Property{[o, name] { return o->property(name).toString(); },
                    [o, name](const QString& v) { o->setProperty(name, v); }};
}

std::optional<Property> text_property(QObject* o) {
    if (is_composite(o)) return meta_property(o, "Text");
    if (auto* w = qobject_cast<QLineEdit*>(o))
        return Property{[w] { return w->text(); }, [w](const QString& v) { w->setText(v); }};
    if (auto* w = qobject_cast<QPlainTextEdit*>(o))
        return Property{[w] { return w->toPlainText(); },
                        [w](const QString& v) { w->setPlainText(v); }};
    if (auto* w = qobject_cast<QTextEdit*>(o))
        return Property{[w] { return w->toPlainText(); },
                        [w](const QString& v) { w->setPlainText(v); }};
    // Only an editable combo box has a text of its own, so a fixed one gets no text property.
    if (auto* w = qobject_cast<QComboBox*>(o); w && w->isEditable())
        return Property{[w] { return w->currentText(); },
                        [w](const QString& v) { w->setEditText(v); }};
    if (auto* w = qobject_cast<QAbstractSpinBox*>(o)) // the text shown at its lowest value
        return Property{[w] { return w->specialValueText(); },
                        [w](const QString& v) { w->setSpecialValueText(v); }};
    return std::nullopt;
}

std::optional<Property> caption_property(QObject* o) {
    if (is_composite(o)) return meta_property(o, "Caption");
    if (auto* w = qobject_cast<QLabel*>(o))
        return Property{[w] { return w->text(); }, [w](const QString& v) { w->setText(v); }};
    if (auto* w = qobject_cast<QAbstractButton*>(o))
        return Property{[w] { return w->text(); }, [w](const QString& v) { w->setText(v); }};
    if (auto* w = qobject_cast<QGroupBox*>(o))
        return Property{[w] { return w->title(); }, [w](const QString& v) { w->setTitle(v); }};
    if (auto* w = qobject_cast<QMenu*>(o))
        return Property{[w] { return w->title(); }, [w](const QString& v) { w->setTitle(v); }};
    if (auto* a = qobject_cast<QAction*>(o))
        return Property{[a] { return a->text(); }, [a](const QString& v) { a->setText(v); }};
    // A tab widget's caption is its current tab's text, and with no current tab it has none.
    if (is_sstab(o)) {
        auto* t = static_cast<QTabWidget*>(o);
        if (t->currentIndex() < 0) return std::nullopt;
        return Property{[t] { return t->tabText(t->currentIndex()); },
                        [t](const QString& v) { t->setTabText(t->currentIndex(), v); }};
    }
    return std::nullopt;
}

std::optional<Property> tooltip_property(QObject* o) {
    if (auto* w = qobject_cast<QWidget*>(o))
        return Property{[w] { return w->toolTip(); }, [w](const QString& v) { w->setToolTip(v); }};
    return std::nullopt;
}

void replace_if_differs(const std::optional<Property>& property, const QString& value) {
    // Example: a control showing "Start" with a value "Go" becomes "Go", while an empty control or
    // an empty value keeps the old text.
    if (value.isEmpty() || !property) return;
    const QString current = property->get();
    if (current.isEmpty() || current == value) return;
    property->set(value);
}

class Translator {
public:
    Translator(const IniDocument& doc, QString section) : doc_(doc), section_(std::move(section)) {}

    void walk(QObject* parent) {
        for (QObject* child : parent->children()) {
            // A child with its own section starts a new Translator on that section, so neither it
            // nor its descendants read the parent's section.
            if (child->property(kOwnSectionProperty).toBool() && !child->objectName().isEmpty()) {
                Translator(doc_, child->objectName()).walk(child);
                continue;
            }
            translate(child);
            // Goes down into every child, so the contents of frames are reached as well.
            walk(child);
        }
    }

private:
    QString value(const QString& key) const { return language_value(doc_, section_, key); }

    void translate(QObject* o) {
        const QString name = o->objectName();
        // Unnamed objects and Qt's internal qt_ children have no keys.
        if (name.isEmpty() || name.startsWith(QStringLiteral("qt_"))) return;
        if (o->property(kInnerPartProperty).toBool()) return;
        const int index = control_index(o);
        // Example: a control named "Option" with index 2 reads t_Option2, c_Option2 and i_Option2.
        const QString id = index >= 0 ? name + QString::number(index) : name;

        replace_if_differs(text_property(o), value(QStringLiteral("t_") + id));
        replace_if_differs(caption_property(o), value(QStringLiteral("c_") + id));
        replace_if_differs(tooltip_property(o), value(QStringLiteral("i_") + id));

        // The column headers of a list view: "c_" + name + index + "_" + column (from 1).
        if (auto* list = qobject_cast<QTreeWidget*>(o)) {
            QTreeWidgetItem* header = list->headerItem();
            // Columns are numbered from 1 in the keys, so column 0 reads c_ + id + _1.
            for (int c = 0; header && c < list->columnCount(); ++c) {
                const Property column{[header, c] { return header->text(c); },
                                      [header, c](const QString& v) { header->setText(c, v); }};
                replace_if_differs(
                    column, value(QStringLiteral("c_") + id + u'_' + QString::number(c + 1)));
            }
        }

        if (is_sstab(o)) {
            auto* tabs = static_cast<QTabWidget*>(o);
            // Starts at tab 1, so tab 0 has no key of its own and is covered only as the current
            // tab's caption.
            for (int i = 1; i < tabs->count(); ++i) {
                const Property tab{[tabs, i] { return tabs->tabText(i); },
                                   [tabs, i](const QString& v) { tabs->setTabText(i, v); }};
                replace_if_differs(tab,
                                   value(QStringLiteral("c_") + id + u'_' + QString::number(i)));
            }
        }
    }

    // Held by reference, so the document must outlive the walk, as it does in translate_window.
    const IniDocument& doc_;
    QString section_;
};

} // namespace

void set_control(QObject* control, const QString& name, int index) {
    if (!control) return;
    control->setObjectName(name);
    // A negative index clears the property, so the control then has no index.
    control->setProperty(kControlIndexProperty, index >= 0 ? QVariant(index) : QVariant());
}

int control_index(const QObject* control) {
    const QVariant v = control ? control->property(kControlIndexProperty) : QVariant();
    bool ok = false;
    const int index = v.toInt(&ok);
    // A missing, non-numeric or negative value gives -1.
    return v.isValid() && ok && index >= 0 ? index : -1;
}

bool translate_window(QWidget* window) {
    // Without a current language or a window name nothing is translated, and the result is true in
    // every case.
    if (!window || languages().current_language().isEmpty()) return true;
    const QString section = window->objectName();
    if (section.isEmpty()) return true;
    // The language file is read anew on each call.
    const IniDocument doc = read_language_file(languages().language_file());
    const Property title{[window] { return window->windowTitle(); },
                         [window](const QString& v) { window->setWindowTitle(v); }};
    replace_if_differs(title, language_value(doc, section, QStringLiteral("Caption")));
    // The walk starts at the window's children, because the window's own title is done above.
    Translator(doc, section).walk(window);
    return true;
}
