#pragma once

#include "core/setting.h"

#include <QString>
#include <QStringList>

// The tips of the tips window: one plain text file per language in the folder "Tip" of the
// program folder, one tip per line, and the option that shows the window at start-up.
//
// Thread contract: GUI thread only (the option goes through the settings store).

// "<program folder>/Tip/Tips_<language>.txt"; an empty language name means "Deutsch".
QString tips_file(const QString& language);
// The tips file of the language currently loaded (languages()).
QString current_tips_file();

// What reading a tips file gave.
struct TipsFileContent {
    enum class Result { Loaded, Missing, Unreadable };
    Result result = Result::Missing;
    // Every line in order, UTF-8, without its line break (LF or CR LF); an empty line is an
    // empty tip, the break after the last line adds none.
    QStringList tips;
    QString error; // why an existing file could not be read
};

// Missing when the name is empty or no such file exists.
TipsFileContent read_tips_file(const QString& file);

// The tip to show for a random number r in [0, 1): whole part of (count * r) + 1, so every
// tip from 1 to count is equally likely. 0 when there are no tips.
int random_tip_index(int count, double r);

// The ordered tips in memory with the index of the tip shown (from 1; 0 before any).
class TipList {
public:
    void set_tips(QStringList tips);
    int count() const { return int(tips_.size()); }
    // Shows the tip random_tip_index(count, r); nothing happens when the list is empty.
    void show_random(double r);
    int current() const { return current_; }
    QString current_text() const;

private:
    QStringList tips_;
    int current_ = 0;
};

// Whether the tips window opens at start-up: the check box value "1" or "0". Start-up reads
// it by the strict rule (read_int16_strict) and opens the window on 1.
inline const Setting<bool> kShowTipsAtStartup{kOptions, "Show Tips at Startup", true};
void store_show_tips_at_startup(bool ticked);
