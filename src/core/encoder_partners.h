#pragma once

namespace media {
class MediaEngine;
}

// What a webcam's encoder asks of the other objects of its webcam while it starts and
// stops. The filter object and the web client implement these; the encoder knows them
// only through this file, so neither depends on the other's folder. An encoder whose
// partner is missing skips that part of its start or stop. GUI thread only.

// The webcam's filters (text overlay, snapshots, motion detection).
class EncoderFilters {
public:
    virtual ~EncoderFilters() = default;
    // Write the three filter setting groups to the filter kit.
    virtual void TOsave() = 0;
    virtual void IGsave() = 0;
    virtual void MDsave() = 0;
    // Attach the enabled filters to the engine's video source; true on success.
    virtual bool FilterCheckStart(media::MediaEngine& engine) = 0;
    // JPEG quality 0-100 of the snapshots (IGImageQuality); browser viewers' live pictures
    // use it too.
    virtual int snapshot_quality() const { return 70; }
};

// The webcam's viewer web page and its publication.
class EncoderWebPage {
public:
    virtual ~EncoderWebPage() = default;
    virtual bool auto_generate() const = 0; // regenerate the page at start and stop
    virtual bool auto_upload() const = 0;   // upload it when the encoder starts
    virtual bool auto_offline() const = 0;  // upload it with the offline video at stop
    virtual void init_Urls() = 0;
    virtual void save_Zieldatei() = 0;
    // Uploads the page with the web client's FTP settings, and the offline video as an
    // extra file when withOfflineVideo; true when the upload succeeded.
    virtual bool upload_page(bool withOfflineVideo) = 0;
};
