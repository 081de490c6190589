#pragma once

// Whether the captions of a window fit the room the window gives them, measured with the
// real font metrics of each widget: a label's text (word-wrapped labels by their height), a
// check box's or an option button's text beside its indicator, a push button's text inside
// its frame, a frame's title, a tab's caption (and every tab without scroll arrows). A
// widget counts as far as its parents up to the window show it, less the parts that a
// control or picture above it (a later sibling) covers. Header only: the support library
// has no widgets, only window tests include this.

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QToolButton>

#include <algorithm>

struct CutText {
    QString widget; // class and object name, with the path of named parents
    QString text;
    QSize needed;
    QSize shown;
    QString describe() const {
        return QStringLiteral("%1 \"%2\": needs %3x%4, shows %5x%6")
            .arg(widget, text)
            .arg(needed.width())
            .arg(needed.height())
            .arg(shown.width())
            .arg(shown.height());
    }
};

namespace text_fit_detail {

// The text a button draws: "&" marks the mnemonic, "&&" is one "&".
inline QString without_mnemonic(const QString& t) {
    QString out;
    for (int i = 0; i < t.size(); ++i) {
        if (t[i] == u'&') {
            if (i + 1 < t.size() && t[i + 1] == u'&') {
                out += u'&';
                ++i;
            }
            continue;
        }
        out += t[i];
    }
    return out;
}

inline QString name_of(const QWidget* w, const QWidget* window) {
    QStringList parts;
    for (const QWidget* p = w; p && p != window; p = p->parentWidget())
        if (!p->objectName().isEmpty() && !p->objectName().startsWith(QStringLiteral("qt_")))
            parts.prepend(p->objectName());
    QString index;
    const QVariant v = w->property("tavi_index");
    if (v.isValid()) index = u'(' + v.toString() + u')';
    return QString::fromLatin1(w->metaObject()->className()) + u' ' + parts.join(u'/') + index;
}

// The part of w (in its own coordinates) that its parents up to window show.
inline QRect shown_by_parents(const QWidget* w, const QWidget* window) {
    QRect r = w->rect();
    QPoint offset(0, 0);
    for (const QWidget* c = w; c && c != window; c = c->parentWidget()) {
        const QWidget* p = c->parentWidget();
        if (!p) break;
        offset += c->pos();
        r &= p->rect().translated(-offset);
    }
    return r;
}

// Controls and pictures that paint over what lies below them.
inline bool covers(const QWidget* w) {
    if (qobject_cast<const QLabel*>(w)) {
        const auto* l = static_cast<const QLabel*>(w);
        return !l->pixmap().isNull();
    }
    return qobject_cast<const QAbstractButton*>(w) || w->inherits("QLineEdit") ||
           w->inherits("QComboBox") || w->inherits("QAbstractScrollArea") ||
           w->inherits("QAbstractSpinBox") || w->inherits("QSlider");
}

// Whether a visible sibling created after w (so painted above it) covers part of area (in
// w's coordinates).
inline QString covered_by(const QWidget* w, const QRect& area) {
    const QWidget* parent = w->parentWidget();
    if (!parent) return {};
    const QObjectList& siblings = parent->children();
    const qsizetype own = siblings.indexOf(const_cast<QWidget*>(w));
    for (qsizetype i = own + 1; i < siblings.size(); ++i) {
        auto* s = qobject_cast<QWidget*>(siblings[i]);
        if (!s || !s->isVisible() || s->isWindow() || !covers(s)) continue;
        const QRect theirs = s->geometry().translated(-w->pos());
        if (theirs.intersects(area))
            return QString::fromLatin1(s->metaObject()->className()) + u' ' + s->objectName();
    }
    return {};
}

inline void check(QList<CutText>& out, const QWidget* w, const QWidget* window, const QString& text,
                  const QRect& room, const QSize& needed, const QRect& drawn) {
    const QRect shown = room & shown_by_parents(w, window);
    const bool fits = needed.width() <= shown.width() && needed.height() <= shown.height();
    const QString cover = covered_by(w, drawn & room);
    if (fits && cover.isEmpty()) return;
    CutText cut{name_of(w, window), text, needed, shown.size()};
    if (!cover.isEmpty()) cut.widget += QStringLiteral(" (covered by ") + cover + u')';
    out.append(cut);
}

inline void check_label(QList<CutText>& out, const QLabel* l, const QWidget* window) {
    const QString text = l->text();
    if (text.trimmed().isEmpty() || !l->pixmap().isNull()) return;
    const int margin = l->margin();
    QRect room = l->contentsRect().adjusted(margin, margin, -margin, -margin);
    if (l->indent() > 0) {
        const Qt::Alignment a = l->alignment();
        if (a & Qt::AlignLeft) room.setLeft(room.left() + l->indent());
        if (a & Qt::AlignRight) room.setRight(room.right() - l->indent());
        if (a & Qt::AlignTop) room.setTop(room.top() + l->indent());
        if (a & Qt::AlignBottom) room.setBottom(room.bottom() - l->indent());
    }
    const QFontMetrics fm = l->fontMetrics();
    QSize needed;
    const bool rich = l->textFormat() == Qt::RichText ||
                      (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (rich) {
        QTextDocument doc;
        doc.setDefaultFont(l->font());
        doc.setDocumentMargin(0);
        doc.setHtml(text);
        if (l->wordWrap()) {
            doc.setTextWidth(room.width());
            needed = QSize(qCeil(std::min<qreal>(doc.idealWidth(), room.width())),
                           qCeil(doc.size().height()));
            if (doc.idealWidth() > room.width() + 0.5) needed.setWidth(qCeil(doc.idealWidth()));
        } else {
            needed = QSize(qCeil(doc.idealWidth()), qCeil(doc.size().height()));
            // One line: only its width counts, as for plain text.
            if (!text.contains(QStringLiteral("<br")) && !text.contains(QStringLiteral("<p")))
                needed.setHeight(0);
        }
    } else {
        const QString shown = l->buddy() ? without_mnemonic(text) : text;
        if (l->wordWrap()) {
            const QRect r = fm.boundingRect(QRect(0, 0, room.width(), 100000),
                                            int(Qt::TextWordWrap | Qt::AlignLeft), shown);
            needed = r.size();
        } else {
            const QStringList lines = shown.split(u'\n');
            int width = 0;
            for (const QString& line : lines)
                width = std::max(width, fm.horizontalAdvance(line));
            // One line: only its width counts (a label a little lower than the font still
            // shows the whole text); several lines need their height.
            needed = QSize(width, lines.size() > 1 ? int(lines.size()) * fm.lineSpacing() : 0);
        }
    }
    const QRect drawn =
        QStyle::alignedRect(l->layoutDirection(), l->alignment(),
                            QSize(std::min(needed.width(), room.width()),
                                  std::min(std::max(needed.height(), fm.height()), room.height())),
                            room);
    check(out, l, window, text, room, needed, drawn);
    // One line of plain text: its letters (an accent above a capital letter reaches above
    // the font's ascent) lie inside what the label shows.
    if (!rich && !l->wordWrap() && !text.contains(u'\n')) {
        const QRect line = QStyle::alignedRect(l->layoutDirection(), l->alignment(),
                                               QSize(room.width(), fm.height()), room);
        const QRect ink =
            fm.tightBoundingRect(text).translated(line.left(), line.top() + fm.ascent());
        // The label paints its whole rectangle: letters may reach into its margins.
        const QRect shown = shown_by_parents(l, window);
        if (ink.top() < shown.top() || ink.bottom() > shown.bottom())
            out.append(CutText{name_of(l, window) + QStringLiteral(" (letters cut)"), text,
                               QSize(0, ink.height()), shown.size()});
    }
}

inline void check_button(QList<CutText>& out, const QAbstractButton* b, const QWidget* window) {
    const QString text = without_mnemonic(b->text());
    if (text.trimmed().isEmpty()) return;
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    opt.icon = b->icon();
    opt.iconSize = b->iconSize();
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox*>(b))
        element = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton*>(b))
        element = QStyle::SE_RadioButtonContents;
    else if (!qobject_cast<const QPushButton*>(b))
        return;
    const QRect room = b->style()->subElementRect(element, &opt, b);
    int width = b->fontMetrics().horizontalAdvance(text);
    if (!b->icon().isNull()) width += b->iconSize().width() + 4;
    const QSize needed(width, 0);
    const QRect drawn = QStyle::alignedRect(
        b->layoutDirection(),
        element == QStyle::SE_PushButtonContents ? Qt::AlignCenter
                                                 : Qt::AlignLeft | Qt::AlignVCenter,
        QSize(std::min(width, room.width()), std::min(b->fontMetrics().height(), room.height())),
        room);
    check(out, b, window, b->text(), room, needed, drawn);
}

inline void check_group(QList<CutText>& out, const QGroupBox* g, const QWidget* window) {
    const QString text = without_mnemonic(g->title());
    if (text.trimmed().isEmpty()) return;
    QStyleOptionGroupBox opt;
    opt.initFrom(g);
    opt.text = g->title();
    opt.lineWidth = 1;
    opt.midLineWidth = 0;
    opt.textAlignment = g->alignment();
    opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    if (g->isCheckable()) opt.subControls |= QStyle::SC_GroupBoxCheckBox;
    if (g->isFlat()) opt.features |= QStyleOptionFrame::Flat;
    const QRect label =
        g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
    // The label is as wide as its text: it must lie inside the frame.
    const QRect room = label & g->rect();
    const QSize needed(g->fontMetrics().horizontalAdvance(text), 0);
    check(out, g, window, g->title(), room, needed, label);
}

inline void check_tabs(QList<CutText>& out, const QTabBar* bar, const QWidget* window) {
    bool arrows = false;
    for (const QToolButton* b : bar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        if (b->isVisible()) arrows = true;
    const int space = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
    int all = 0;
    QStringList captions;
    for (int i = 0; i < bar->count(); ++i) {
        if (!bar->isTabVisible(i)) continue;
        const QString text = without_mnemonic(bar->tabText(i));
        int width = bar->fontMetrics().horizontalAdvance(text) + space;
        if (!bar->tabIcon(i).isNull()) width += bar->iconSize().width() + 4;
        all += width;
        captions << bar->tabText(i);
        const QRect tab = bar->tabRect(i);
        if (arrows || (width <= tab.width() && bar->rect().contains(tab))) continue;
        out.append(CutText{name_of(bar, window) + QStringLiteral(" tab ") + QString::number(i),
                           bar->tabText(i), QSize(width, 0), (tab & bar->rect()).size()});
    }
    // Tabs that need scroll arrows: some are out of sight (and cut) until scrolled to.
    if (arrows)
        out.append(CutText{name_of(bar, window) + QStringLiteral(" (scroll arrows)"),
                           captions.join(QStringLiteral(" | ")), QSize(all, 0), bar->size()});
}

} // namespace text_fit_detail

// The captions of window (its visible widgets) that do not fit.
inline QList<CutText> cut_texts(const QWidget* window) {
    using namespace text_fit_detail;
    QList<CutText> out;
    const QList<QWidget*> all = window->findChildren<QWidget*>();
    QList<const QWidget*> widgets{window};
    for (const QWidget* w : all)
        widgets.append(w);
    for (const QWidget* w : widgets) {
        if (!w->isVisible() || w->width() <= 0 || w->height() <= 0) continue;
        if (w != window && w->isWindow()) continue; // another window (a menu, a box)
        if (auto* l = qobject_cast<const QLabel*>(w))
            check_label(out, l, window);
        else if (auto* b = qobject_cast<const QAbstractButton*>(w))
            check_button(out, b, window);
        else if (auto* g = qobject_cast<const QGroupBox*>(w))
            check_group(out, g, window);
        else if (auto* t = qobject_cast<const QTabBar*>(w))
            check_tabs(out, t, window);
    }
    return out;
}
