#pragma once

#include "platform/media/stream_server.h"

#include <QList>
#include <cstdint>

// Figures of a running engine (MediaEngine::statistics()). Bitrates in bit/s; frame and sample
// rates in thousandths per second (15 frames/s = 15000). Plain data: any thread.
namespace media {

struct StreamStatistics {
    bool present = false;         // the session encodes this stream
    bool variableBitrate = false; // the profile is quality based: no expected bitrate
    int64_t averageBitrate = 0;
    int64_t currentBitrate = 0; // over the last two seconds
    int64_t expectedBitrate = 0;
    int64_t averageRate = 0; // frames (video) or samples (audio) per 1000 s
    int64_t currentRate = 0;
    int64_t expectedRate = 0;
    uint64_t bytes = 0; // encoded bytes
    uint64_t droppedBytes = 0;
    uint64_t count = 0;   // encoded frames or samples
    uint64_t dropped = 0; // frames or samples that could not be encoded in time
};

// The state of the push to an RTMP ingest, the one the engine, the encoder and its windows
// share: off, connecting, live (the ingest took the stream), retrying after a loss or refusal.
enum class PushState : int { Off = 0, Connecting = 1, Live = 2, Retrying = 3 };

// The push to an RTMP ingest (PushOutput).
struct PushStatistics {
    bool configured = false; // the session pushes
    PushState state = PushState::Off;
    uint64_t bytes = 0;         // sent to the ingest
    int64_t currentBitrate = 0; // sent over the last two seconds, bit/s
    uint64_t connects = 0;      // connections the ingest took
    uint64_t reconnects = 0;    // of these, the ones after a loss or a failed attempt
    uint64_t droppedGroups = 0; // groups of pictures dropped because the ingest was slow
    uint64_t droppedFrames = 0; // pictures the push encoder could not take in time
};

// The H.264 + AAC encoding shared by the push and the browsers (LiveAvcEncoding).
struct LiveEncodingStatistics {
    bool configured = false; // the session has it (its encoders opened)
    bool running = false;    // encoding now: someone takes its packets
    int encoders = 0;        // H.264 encodings running now: at most one, for all who take it
    int consumers = 0;       // of the push and the browsers, those taking its packets now
    uint64_t runs = 0;       // times it started because someone wanted it
    uint64_t videoFrames = 0;
    uint64_t audioPackets = 0;
    uint64_t bytes = 0;         // encoded
    uint64_t droppedFrames = 0; // pictures it could not take in time
};

struct EngineStatistics {
    int64_t encodingTimeMs = 0;
    int clients = 0;
    QList<ClientInfo> clientList;
    uint64_t clientsDropped = 0; // viewers dropped because they could not keep up
    uint64_t clientsRefused = 0; // requests answered 503 because maxClients viewers were served
    // connections closed at once: their address had as many waiting for a request as it may
    uint64_t refusedAtAddressLimit = 0;
    int maxClients = 0;         // viewers served at once at most (StreamServer limits)
    int maxPendingRequests = 0; // connections waiting for their request at most
    int pendingRequests = 0;    // connections waiting for their request now
    uint64_t bytesSent = 0;     // to all viewers together
    StreamStatistics video;
    StreamStatistics audio;
    int64_t archiveDurationMs = 0;
    int64_t archiveBytes = 0;
    int fileProgress = 0; // 0-100, position of a file source
    PushStatistics push;
    LiveEncodingStatistics live;
    int mp4Viewers = 0; // browsers playing /live.mp4 (also in clientList)
    int hlsViewers = 0; // addresses fetching HLS segments (also in clientList)
};

} // namespace media
