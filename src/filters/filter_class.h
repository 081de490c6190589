#pragma once

#include "core/encoder_partners.h"
#include "core/setting.h"
#include "core/webcam_identity.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>

// One webcam's filters: text overlay (TO), snapshots (IG, the image grabber) and motion
// detection (MD). It keeps their settings (section "Init_FilterClass " + webcam name),
// writes them as the filter kit's values (filters/kit_store.h), attaches the switched-on
// filters to the encoder's engine when the encoder starts (EncoderFilters), and takes
// scheduled, motion and manual snapshots and deletes old ones (Do_IG, driven by the
// heartbeat once a second and by the snapshot window).
//
// Filter numbers: every Init_FilterClass of the process takes the next number of one counter
// that is never lowered; the numbers 1 to 4 name the kit's filter instances and keys
// ("MV Text Overlay WME 2", "SOFTWARE\MontiVision\TextOverlayWME2\Settings"). A fifth object
// gets none (Error line): its saves write nothing, FilterCheckStart attaches nothing and its
// snapshots are not taken, until the program is restarted.
//
// Live values: the engine's filter instances read no files. FilterCheckStart binds each
// attached instance to its kit key, so every value written afterwards (the saves of the
// windows, "FileName" and "Trigger" of a snapshot) reaches the running filter at once, and
// the values the filters set themselves ("Trigger" back to 0, "Record") are read back from
// them through the kit store (see kit_store.h).
//
// GUI thread only. The three saves let pending events run once (after switching their
// filter off), so the heartbeat's Do_IG may run in the middle of a save.
class Filter_Class : public QObject, public WebcamIdentity, public EncoderFilters {
    Q_OBJECT
public:
    explicit Filter_Class(QObject* parent = nullptr);
    ~Filter_Class() override;

    // The settings section and log source of this object.
    QString section() const;

    void Init_FilterClass();

    // ---- Stored settings (each setter stores its key at once) -------------------------------
    bool TOactiv() const { return toActiv_; }
    void setTOactiv(bool on);
    qint16 TOMode() const { return toMode_; } // 0 free text, 1 date and time
    void setTOMode(qint16 v);
    qint16 TOPosition() const { return toPosition_; } // 0 UL, 1 UR, 2 LR, 3 LL
    void setTOPosition(qint16 v);
    bool TOtransparent() const { return toTransparent_; }
    void setTOtransparent(bool on);
    bool TOFontbold() const { return toFontbold_; }
    void setTOFontbold(bool on);
    qint16 TOFontsize() const { return toFontsize_; }
    void setTOFontsize(qint16 v);
    QString TOFontname() const { return toFontname_; }
    void setTOFontname(const QString& v);
    QString TOfreeText() const { return toFreeText_; }
    void setTOfreeText(const QString& v);
    quint32 TOForeColor() const { return toForeColor_; } // 0xRRGGBB
    void setTOForeColor(quint32 v);
    quint32 TOBackColor() const { return toBackColor_; }
    void setTOBackColor(quint32 v);
    bool IGMDactiv() const { return igmdActiv_; } // grabber on (attached at encoder start)
    void setIGMDactiv(bool on);
    bool IGactiv() const { return igActiv_; } // snapshots on a schedule
    void setIGactiv(bool on);
    QString IGPfad() const { return igPfad_; } // snapshot folder
    void setIGPfad(const QString& v);
    qint32 IGInterval() const { return igInterval_; } // seconds
    void setIGInterval(qint32 v);
    qint32 IGDeletecount() const { return igDeletecount_; } // kept, 0 … kMaxKept
    void setIGDeletecount(qint32 v);
    qint32 IGDeleteInterval() const { return igDeleteInterval_; } // seconds
    void setIGDeleteInterval(qint32 v);
    qint16 IGDeleteMode() const { return igDeleteMode_; } // 0 by number, 1 by age
    void setIGDeleteMode(qint16 v);
    qint16 IGImageQuality() const { return igImageQuality_; } // 0 … 100
    void setIGImageQuality(qint16 v);
    bool MDactiv() const { return mdActiv_; } // snapshots on motion
    void setMDactiv(bool on);
    bool MDRedArea() const { return mdRedArea_; }
    void setMDRedArea(bool on);
    qint16 MDSens() const { return mdSens_; } // 0 … 100
    void setMDSens(qint16 v);

    static constexpr qint32 kMaxKept = 10000;

    // ---- Filter identity (set by Init_FilterClass; empty without a filter number) ------------
    qint16 filterNumber() const { return number_; }
    QString overlayName() const { return overlayName_; }
    QString grabberName() const { return grabberName_; }
    QString motionName() const { return motionName_; }
    QString overlayKey() const { return overlayKey_; }
    QString grabberKey() const { return grabberKey_; }
    QString motionKey() const { return motionKey_; }

    // ---- The kit ------------------------------------------------------------------------------
    void TOsave() override;
    void IGsave() override;
    void MDsave() override;
    // Attaches the filters that are on, in the order motion detection, text overlay, image
    // grabber, and binds them to their keys; false (with its Error line) when one cannot be
    // attached. An engine without a video source is left as it is.
    bool FilterCheckStart(media::MediaEngine& engine) override;
    // The browsers' live pictures take the snapshots' JPEG quality.
    int snapshot_quality() const override { return IGImageQuality(); }

    // ---- Snapshots ----------------------------------------------------------------------------
    // A manual snapshot, else a scheduled one when due, else one on motion; every 62nd call
    // deletes old snapshots.
    void Do_IG(bool manuell);
    // Asks the grabber for one picture saved as IGPfad/name.jpg.
    void Grab_IG(const QString& name);
    // Deletes the program's own snapshots in IGPfad beyond the limit (by number or age).
    void Delete_IG();

    QDateTime lastScheduledSnapshot() const { return lastSchedule_; }
    qint16 tickCounter() const { return tick_; }
    // The clock of the schedule and the file names (tests set their own).
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }

    // The filter object of a webcam, nullptr when there is none (for the snapshot window).
    static Filter_Class* find(const QString& webcam);
    // The process-wide count of Init_FilterClass calls.
    static qint16 initialisedCount();
    // Starts the count again (tests only: numbers are never given twice in one run).
    static void resetCountForTests();

private:
    bool readSettings(); // false after an Error line
    void reportGrabberFailures();
    QDateTime now() const;

    qint16 number_ = 0;
    QString overlayName_, grabberName_, motionName_;
    QString overlayKey_, grabberKey_, motionKey_;
    QDateTime lastSchedule_; // invalid: never
    qint16 tick_ = 0;
    std::function<QDateTime()> clock_;

    // Stored in section(); bound to their settings by the constructor.
    Stored<bool> toActiv_;
    Stored<qint16> toMode_;
    Stored<qint16> toPosition_;
    Stored<bool> toTransparent_;
    Stored<bool> toFontbold_;
    Stored<qint16> toFontsize_;
    Stored<QString> toFontname_;
    Stored<QString> toFreeText_;
    Stored<quint32> toForeColor_;
    Stored<quint32> toBackColor_;
    Stored<bool> igmdActiv_;
    Stored<bool> igActiv_;
    Stored<QString> igPfad_;
    Stored<qint32> igInterval_;
    Stored<qint32> igDeletecount_;
    Stored<qint32> igDeleteInterval_;
    Stored<qint16> igDeleteMode_;
    Stored<qint16> igImageQuality_;
    Stored<bool> mdActiv_;
    Stored<bool> mdRedArea_;
    Stored<qint16> mdSens_;
};
