/*
 * Maps the engine's 32-bit error codes to a short name and an English description, and
 * optimization codes to names. Both lookups run a linear search over a constexpr table, where the
 * first match wins, and fall back to a fixed text for codes not in it. isFixedError() separates
 * listed codes outside the engine's own block from those inside it. errorHex() gives the
 * eight-digit form that also appears in the description of an unknown code.
 */
#include "platform/media/media_codes.h"

#include <array>

namespace media {

namespace {

// One row of the table: name and description are string literals, so the pointers handed out stay
// valid for the whole program.
struct ErrorText {
    uint32_t code;
    const char* name;
    const char* description;
};

// The codes of this engine's own causes.
constexpr uint32_t kOursMask = 0xFFFFFF00;
// A code is in the block when its top 24 bits equal those of kOurs, that is, when it lies from
// kOurs to kOurs + 0xFF.
constexpr uint32_t kOurs = 0xC00DF000;

// Rows give either a literal code or a constant of the error namespace; a code listed twice would
// only ever find its first row.
constexpr std::array errorTexts{
    ErrorText{0xC00D1B58, "BAD_MARKIN",
              "The starting time must be greater than zero and less than the ending time."},
    ErrorText{0xC00D1B59, "BAD_MARKOUT",
              "The ending time must be greater than the starting time and less than the file "
              "duration."},
    ErrorText{error::VideoDeviceBusy, "VIDEODEVICE_BUSY",
              "The video capture device is in use and cannot be opened."},
    ErrorText{error::VideoDriverUnstable, "VIDEODRIVER_UNSTABLE",
              "The video capture driver returned an unrecoverable error."},
    ErrorText{error::VideoCaptureStartFailed, "VIDCAPSTARTFAILED",
              "The video capture device did not start."},
    ErrorText{0xC00D1B6D, "VIDCAPCREATEWINDOW", "The video capture window was not created."},
    ErrorText{error::InvalidCallWhileArchiving, "INVALIDCALL_WHILE_ARCHIVAL_RUNNING",
              "The specified operation is not allowed when the file is being archived."},
    ErrorText{error::ArchiveFileNameNotSet, "ARCHIVE_FILENAME_NOTSET",
              "The archive file name is not properly specified."},
    ErrorText{error::InvalidCallWhileStopped, "INVALIDCALL_WHILE_ENCODER_STOPPED",
              "The specified operation is not allowed when the encoder engine is not running."},
    ErrorText{error::InvalidInputFps, "INVALID_INPUTFPS",
              "Inverse telecine cannot be specified when the frame rate does not equal 30 "
              "frames per second."},
    ErrorText{error::NoDataViewSupport, "NO_DATAVIEW_SUPPORT",
              "Internal problems are preventing the preview or postview."},
    ErrorText{error::CodecUnavailable, "CODEC_UNAVAILABLE",
              "One or more required codecs cannot be found."},
    ErrorText{error::UnexpectedDisplaySettings, "UNEXPECTED_DISPLAY_SETTINGS",
              "The display size or color setting has changed since the encoding session was "
              "defined."},
    ErrorText{error::PortInUse, "PORT_IN_USE", "The broadcast port cannot be opened."},
    ErrorText{error::SourceNotFound, "SOURCE_NOT_FOUND",
              "The media file or capture device does not exist."},
    ErrorText{error::SourceUnreadable, "SOURCE_UNREADABLE",
              "The source cannot be read or decoded."},
    ErrorText{error::AudioCaptureFailed, "AUDIOCAPSTARTFAILED",
              "The audio capture device did not start."},
    ErrorText{error::NoProfile, "NO_PROFILE", "No profile is applied to the source group."},
    ErrorText{error::NoSource, "NO_SOURCE",
              "The source group has no source for the streams of the profile."},
    ErrorText{error::ArchiveOpenFailed, "ARCHIVE_OPEN_FAILED",
              "The archive file cannot be created."},
    ErrorText{error::ArchiveWriteFailed, "ARCHIVE_WRITE_FAILED",
              "Writing the archive file failed; archiving stopped."},
    ErrorText{error::EncodingFailed, "ENCODING_FAILED",
              "The codec rejected the profile settings or a frame."},
    ErrorText{error::ScreenCaptureFailed, "SCREENCAPTURE_FAILED",
              "The screen cannot be captured (no display)."},
    ErrorText{error::SourceEnded, "SOURCE_ENDED", "A source stopped delivering data."},
    ErrorText{error::InvalidProfile, "INVALID_PROFILE",
              "The profile holds figures outside their ranges."},
};

// Like ErrorText, but without a description.
struct OptimizationText {
    int code;
    const char* name;
};

// The values fall into separate fields (the low nibble, 0x10 to 0xB0, 0x100, 0x1000 to 0x3000),
// but lookup is by the whole value, so a combination such as 0x102 is not found.
constexpr std::array optimizationTexts{
    OptimizationText{0x1, "STANDARD"},
    OptimizationText{0x2, "DEINTERLACE"},
    OptimizationText{0x3, "INVERSETELECINE"},
    OptimizationText{0x4, "PROCESS_INTERLACED"},
    OptimizationText{0x10, "TELECINE_AUTO"},
    OptimizationText{0x20, "TELECINE_AA_TOP"},
    OptimizationText{0x30, "TELECINE_BB_TOP"},
    OptimizationText{0x40, "TELECINE_BC_TOP"},
    OptimizationText{0x50, "TELECINE_CD_TOP"},
    OptimizationText{0x60, "TELECINE_DD_TOP"},
    OptimizationText{0x70, "TELECINE_AA_BOTTOM"},
    OptimizationText{0x80, "TELECINE_BB_BOTTOM"},
    OptimizationText{0x90, "TELECINE_BC_BOTTOM"},
    OptimizationText{0xA0, "TELECINE_CD_BOTTOM"},
    OptimizationText{0xB0, "TELECINE_DD_BOTTOM"},
    OptimizationText{0x100, "FLIPPING_VERTICAL"},
    OptimizationText{0x1000, "INTERLACED_AUTO"},
    OptimizationText{0x2000, "INTERLACED_TOP_FIRST"},
    OptimizationText{0x3000, "INTERLACED_BOTTOM_FIRST"},
};

// Returns nullptr for a code not listed; each lookup walks the table in order.
const ErrorText* findError(uint32_t code) {
    for (const auto& e : errorTexts)
        if (e.code == code) return &e;
    return nullptr;
}

} // namespace

QString errorName(uint32_t code) {
    const ErrorText* e = findError(code);
    // Every unknown code reads "ERROR".
    return e ? QString::fromLatin1(e->name) : QStringLiteral("ERROR");
}

bool isFixedError(uint32_t code) {
    // True only for listed codes outside the block: 0xC00D1B58 masks to 0xC00D1B00, which is not
    // kOurs, so it counts, while a listed code inside the block does not.
    return findError(code) && (code & kOursMask) != kOurs;
}

QString errorDescription(uint32_t code) {
    const ErrorText* e = findError(code);
    return e ? QString::fromLatin1(e->description)
             : QStringLiteral("Unknown media engine error ") + errorHex(code);
}

QString errorHex(uint32_t code) {
    // Eight hex digits, padded with zeros and upper-cased after formatting.
    return QStringLiteral("%1").arg(code, 8, 16, QLatin1Char('0')).toUpper();
}

QString optimizationName(int code) {
    for (const auto& o : optimizationTexts)
        if (o.code == code) return QString::fromLatin1(o.name);
    // Any value not in the table, combinations included, reads "Other".
    return QStringLiteral("Other");
}

} // namespace media
