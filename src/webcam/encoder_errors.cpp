#include "webcam/encoder_errors.h"

namespace sc = state_colour;

RunStateText run_state_text(int state) {
    switch (state) {
    case 1:
        return {QStringLiteral("STARTING"), sc::kTransition};
    case 2:
        return {QStringLiteral("RUNNING"), sc::kGood};
    case 3:
        return {QStringLiteral("PAUSED"), sc::kNone};
    case 4:
        return {QStringLiteral("STOPPING"), sc::kTransition};
    case 5:
        return {QStringLiteral("STOPPED"), sc::kNone};
    case 6:
        return {QStringLiteral("END_PREPROCESS"), sc::kGood};
    case 7:
        return {QStringLiteral("PAUSING"), sc::kTransition};
    default:
        return {QStringLiteral("undefined"), sc::kBad};
    }
}

RunStateText source_state_text(int state) {
    switch (state) {
    case 1:
        return {QStringLiteral("SOURCE_START"), sc::kGood};
    case 2:
        return {QStringLiteral("SOURCE_STOP"), sc::kNone};
    case 3:
        return {QStringLiteral("PREPARE"), sc::kTransition};
    case 4:
        return {QStringLiteral("UNPREPARE"), sc::kTransition};
    default:
        return {QStringLiteral("-"), sc::kBad};
    }
}

EncoderError encoder_error(quint32 code) {
    struct Row {
        quint32 code;
        const char* name;
        const char* message;
    };
    static const Row rows[] = {
        {0xC00D1B58, "BAD_MARKIN",
         "The starting time must be greater than zero and less than the ending time."},
        {0xC00D1B59, "BAD_MARKOUT",
         "The ending time must be greater than the starting time and less than the file "
         "duration."},
        {0xC00D1B64, "VIDEODEVICE_BUSY",
         "The video capture device is in use and cannot be opened."},
        {0xC00D1B68, "VIDEODRIVER_UNSTABLE",
         "The video capture driver returned an unrecoverable error."},
        {0xC00D1B69, "VIDCAPSTARTFAILED", "The video capture device did not start."},
        {0xC00D1B6D, "VIDCAPCREATEWINDOW", "The video capture window was not created."},
        {0xC00D1B74, "INVALIDCALL_WHILE_ARCHIVAL_RUNNING",
         "The specified operation is not allowed when the file is being archived."},
        {0xC00D1B79, "ARCHIVE_FILENAME_NOTSET", "The archive file name is not properly specified."},
        {0xC00D1B7F, "INVALIDCALL_WHILE_ENCODER_STOPPED",
         "The specified operation is not allowed when the encoder engine is not running."},
        {0xC00D1B81, "INVALID_INPUTFPS",
         "Inverse telecine cannot be specified when the frame rate does not equal 30 frames "
         "per second."},
        {0xC00D1B82, "NO_DATAVIEW_SUPPORT",
         "Internal problems are preventing the preview or postview."},
        {0xC00D1B83, "CODEC_UNAVAILABLE", "One or more required codecs cannot be found."},
        {0xC00D1B88, "UNEXPECTED_DISPLAY_SETTINGS",
         "The display size or color setting has changed since the encoding session was "
         "defined."},
    };
    for (const Row& r : rows)
        if (r.code == code) return {QString::fromLatin1(r.name), QString::fromLatin1(r.message)};
    return {QStringLiteral("ERROR"), QString()};
}
