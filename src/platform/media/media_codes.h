#pragma once

#include <QString>
#include <cstdint>

// Numbers the media engine reports in its events. The run, source and archive states and the
// error codes below are fixed values that the encoder object and its windows rely on; codes
// marked "ours" are additional causes that this engine reports. Plain data: any thread.
namespace media {

// Run state of an engine (MediaEngine::runStateChanged).
enum class RunState : int {
    Starting = 1,
    Running = 2,
    Paused = 3,
    Stopping = 4,
    Stopped = 5,
    EndPreprocess = 6,
    Pausing = 7,
};

// State of one source (MediaEngine::sourceStateChanged).
enum class SourceState : int {
    Started = 1,
    Stopped = 2,
    Prepared = 3,
    Unprepared = 4,
};

// Media types of sources and device resources; a device that delivers both is 3.
enum MediaType : int {
    MediaAudio = 1,
    MediaVideo = 2,
    MediaAudioVideo = 3,
};

enum class ArchiveType : int { Local = 1 };
enum class ArchiveState : int { Running = 1, Paused = 2, Stopped = 3 };

enum class Protocol : int { Http = 1 };

// Configuration change code sent when the archive file name changes.
constexpr int ConfigArchiveFileName = 600;

// Error codes (MediaEngine::errorOccurred), 32-bit values.
namespace error {
constexpr uint32_t VideoDeviceBusy = 0xC00D1B64;
constexpr uint32_t VideoDriverUnstable = 0xC00D1B68;
constexpr uint32_t VideoCaptureStartFailed = 0xC00D1B69;
constexpr uint32_t InvalidCallWhileArchiving = 0xC00D1B74;
constexpr uint32_t ArchiveFileNameNotSet = 0xC00D1B79;
constexpr uint32_t InvalidCallWhileStopped = 0xC00D1B7F;
constexpr uint32_t InvalidInputFps = 0xC00D1B81;
constexpr uint32_t NoDataViewSupport = 0xC00D1B82;
constexpr uint32_t CodecUnavailable = 0xC00D1B83;
constexpr uint32_t UnexpectedDisplaySettings = 0xC00D1B88;
// Ours (0xC00DF0xx).
constexpr uint32_t PortInUse = 0xC00DF001;           // broadcast port cannot be opened
constexpr uint32_t SourceNotFound = 0xC00DF002;      // media file or device does not exist
constexpr uint32_t SourceUnreadable = 0xC00DF003;    // input exists but cannot be decoded
constexpr uint32_t AudioCaptureFailed = 0xC00DF004;  // audio device did not start
constexpr uint32_t NoProfile = 0xC00DF005;           // no profile applied
constexpr uint32_t NoSource = 0xC00DF006;            // the group has no source the profile needs
constexpr uint32_t ArchiveOpenFailed = 0xC00DF007;   // archive file cannot be created
constexpr uint32_t ArchiveWriteFailed = 0xC00DF008;  // writing the archive failed (disk full...)
constexpr uint32_t EncodingFailed = 0xC00DF009;      // the codec rejected the settings or a frame
constexpr uint32_t ScreenCaptureFailed = 0xC00DF00A; // no X display to capture
constexpr uint32_t SourceEnded = 0xC00DF00B;         // a capture source ended or broke off
constexpr uint32_t InvalidProfile = 0xC00DF00C;      // profile figures out of range
} // namespace error

// Short name of an error code ("VIDEODEVICE_BUSY", ... ; "ERROR" for an unknown code).
QString errorName(uint32_t code);
// Whether the code is one of the fixed codes above (not one marked "ours", not unknown).
bool isFixedError(uint32_t code);
// Plain English description of an error code.
QString errorDescription(uint32_t code);
// Code as it is written in logs: 8 upper-case hex digits.
QString errorHex(uint32_t code);

// Video optimisation codes, combinable: a mode (1-4), a telecine pattern (0x10-0xB0), vertical
// flipping (0x100) and an interlace order (0x1000-0x3000).
namespace optimization {
constexpr int Standard = 0x1;
constexpr int Deinterlace = 0x2;
constexpr int InverseTelecine = 0x3;
constexpr int ProcessInterlaced = 0x4;
constexpr int TelecineAuto = 0x10;
constexpr int FlippingVertical = 0x100;
constexpr int InterlacedAuto = 0x1000;
constexpr int InterlacedTopFirst = 0x2000;
constexpr int InterlacedBottomFirst = 0x3000;
} // namespace optimization

// Name of an optimisation code ("STANDARD", ... ; "Other" for codes without a name).
QString optimizationName(int code);

} // namespace media
