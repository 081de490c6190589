#pragma once

#include "platform/media/ffmpeg_util.h"
#include "platform/media/frame_filter.h"
#include "platform/media/jpeg_writer.h"

#include <QStringList>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

// The kit's image grabber ("MV Image Grabber WME " + N): saves one picture of the stream as a
// JPEG file whenever it is asked to.
//
// Settings (kit_filters.h), with the defaults of an instance that has not been given them:
//   "Trigger"              set to 1: save the next picture; the filter sets it back to 0 once
//                          the file is complete (outputs()); setting 0 withdraws a request
//                          whose picture has not been taken yet ("0")
//   "Path", "FileName"     the file is Path + "/" + FileName + ".jpg" ("", "")
//   "DontUseCounter"       "0": a running number (1, 2, …) follows FileName ("0")
//   "JPEGImageQuality"     0 … 100 ("70")
//   "FileFormat"           1 = JPEG, the only format there is ("1")
//   "OutputImageWidth", "OutputImageHeight"   size of the saved picture; 0 = the stream's
//   "CaptureRegion\X", "…\Y", "…\Width", "…\Height"   the part of the picture to save; a
//                          missing or empty region is the whole picture
//   "EnableImagegrabber"   kept for the kit's interval mode; requests are served either way
// The picture is the one in the chain at this filter (after the filters before it), taken as
// it is, without a copy; encoding and writing run on a thread of the filter's own, so the
// capture thread never waits for the disk. The file appears complete or not at all
// (jpeg_writer.h). Failures are kept for takeErrors(); the request counts as served.
//
// Threads: configure(), outputs(), takeErrors() on the owner's thread; start(), process(),
// stop() on the capture thread. stop() finishes a picture already taken.
namespace media {

class ImageGrabberFilter : public FrameFilter {
public:
    ImageGrabberFilter();
    ~ImageGrabberFilter() override;

    void configure(const QVariantMap& settings) override;
    bool start(int width, int height) override;
    void process(AVFrame* frame, int64_t timeMs) override;
    void stop() override;
    // {"Trigger": "1"} while a request is waiting or being written, else "0".
    QVariantMap outputs() const override;

    // The failures since the last call ("<file>: <reason>"), oldest first.
    QStringList takeErrors();
    // Files written so far by this instance.
    int savedCount() const;

private:
    struct Job {
        FramePtr picture;
        JpegOptions options;
        QString path;
    };
    void run();
    void finish(const Job& job);

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    QVariantMap values_;
    bool requested_ = false; // a trigger waits for its picture
    bool busy_ = false;      // a picture is being written
    std::optional<Job> job_; // taken, waiting for the writer
    bool quit_ = false;
    int counter_ = 0;
    int saved_ = 0;
    QStringList errors_;
    JpegWriter jpeg_; // the writer thread's
    std::thread writer_;
};

} // namespace media
