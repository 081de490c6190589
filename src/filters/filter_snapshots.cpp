// The filter object's snapshots: scheduled, on motion and by hand, and the clean-up.

#include "core/funktionen.h"
#include "core/logs.h"
#include "filters/filter_class.h"
#include "filters/kit_store.h"
#include "filters/snapshot_files.h"
#include "platform/media/image_grabber_filter.h"

#include <QFile>

#include <limits>

// Each call takes at most one snapshot: a manual one wins, a scheduled one comes next, and motion
// is only checked when neither ran. A manual snapshot leaves lastSchedule_ untouched, so it does
// not shift the schedule.
void Filter_Class::Do_IG(bool manuell) {
    Trace trace(section(), QStringLiteral("Do_IG"));
    const QDateTime moment = now();
    const QString stamp = moment.toString(QStringLiteral("yyyyMMddHHmmss"));
    // Whole seconds since the last scheduled snapshot; before the first one, forever.
    const qint64 since =
        lastSchedule_.isValid() ? lastSchedule_.secsTo(moment) : std::numeric_limits<qint64>::max();
    if (manuell) {
        Grab_IG(QStringLiteral("Manuell_") + stamp);
    } else if (igActiv_ && since > igInterval_) {
        Grab_IG(QStringLiteral("Schedule_") + stamp);
        lastSchedule_ = moment;
    } else {
        // read_kit_value first takes the motion filter's own outputs, so this is the filter's
        // current Record flag, not an older stored one.
        const qint32 record =
            read_kit_value(motionKey_, QStringLiteral("Record"), QStringLiteral("0"));
        if (record == 1 && mdActiv_) {
            log_status(section(), QStringLiteral("Motion detected !"));
            Grab_IG(QStringLiteral("Motion_") + stamp);
        } else {
            clear_statuspanel();
        }
    }
    // tick_ counts from 0 up to 61; the call that finds 61 resets it and cleans up, so the first
    // clean-up comes on the 62nd call.
    if (tick_ > 60) {
        tick_ = 0;
        Delete_IG();
    } else {
        ++tick_;
    }
    reportGrabberFailures();
}

void Filter_Class::Grab_IG(const QString& name) {
    Trace trace(section(), QStringLiteral("Grab_IG"));
    if (number_ == 0) return; // no grabber of its own
    // FileName is written first because each write reaches the bound grabber at once; with Trigger
    // first, the picture could be saved under the previous name.
    write_kit_value(grabberKey_, QStringLiteral("FileName"), name);
    write_kit_value(grabberKey_, QStringLiteral("Trigger"), 1);
}

void Filter_Class::Delete_IG() {
    Trace trace(section(), QStringLiteral("Delete_IG"));
    const SnapshotTable own = own_snapshots(list_snapshots(igPfad_));
    if (own.count() == 0) return;
    const QStringList doomed =
        snapshots_to_delete(own, igDeleteMode_, igDeletecount_, igDeleteInterval_, kMaxKept, now());
    for (const QString& name : doomed) {
        QFile file(path_join(igPfad_, name));
        if (!file.remove()) { // the rest waits for the next clean-up
            trace.fail(file.fileName() + QStringLiteral(": ") + file.errorString());
            return;
        }
    }
}

void Filter_Class::reportGrabberFailures() {
    if (number_ == 0) return;
    const auto grabber =
        std::dynamic_pointer_cast<media::ImageGrabberFilter>(kit_filter(grabberKey_));
    if (!grabber) return;
    for (const QString& failure : grabber->takeErrors())
        log_error(section() + QStringLiteral(" / Grab_IG"), failure);
}
