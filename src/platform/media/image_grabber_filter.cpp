/*
 * Takes one picture per trigger on the capture thread and hands it to a writer thread of its own.
 * process() clones the frame and builds a Job under a try-lock, stores it in job_, and wakes
 * run(). run() moves the job out and calls finish() with the lock released, which encodes and
 * writes the file and then records the result. requested_, job_ and busy_ together tell outputs()
 * whether a request is still pending. start() must come before triggers are served, and stop()
 * joins the writer.
 */
#include "platform/media/image_grabber_filter.h"

#include "platform/media/kit_filters.h"

namespace media {

ImageGrabberFilter::ImageGrabberFilter() = default;

ImageGrabberFilter::~ImageGrabberFilter() {
    // Joins the writer thread before the members it uses are destroyed.
    stop();
}

void ImageGrabberFilter::configure(const QVariantMap& settings) {
    std::lock_guard lock(mutex_);
    // Settings are merged, so keys from earlier calls stay in force until they are overwritten.
    for (auto it = settings.cbegin(); it != settings.cend(); ++it)
        values_.insert(it.key(), it.value());
    const auto trigger = settings.constFind(QStringLiteral("Trigger"));
    // The request state changes only when Trigger is present; a 0 clears a request that process()
    // has not yet taken.
    if (trigger != settings.cend())
        requested_ = kit::flag(settings, QStringLiteral("Trigger"), false);
}

bool ImageGrabberFilter::start(int, int) {
    std::lock_guard lock(mutex_);
    // The thread is created only if none is running; after stop() has joined it, the next start()
    // creates a new one.
    if (!writer_.joinable()) {
        quit_ = false;
        writer_ = std::thread([this] { run(); });
    }
    return true;
}

void ImageGrabberFilter::stop() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    // run() returns only once job_ is empty, so a picture already taken is written before the join
    // returns.
    if (writer_.joinable()) writer_.join();
}

void ImageGrabberFilter::process(AVFrame* frame, int64_t) {
    // try_to_lock keeps the capture thread from waiting on configure() or the writer; when the
    // mutex is busy, the request is served by a later picture.
    std::unique_lock lock(mutex_, std::try_to_lock);
    // Only one job waits at a time; a trigger that arrives while a job is queued waits for a later
    // picture.
    if (!lock.owns_lock() || !requested_ || job_ || !frame) return; // next picture then
    const QVariantMap& v = values_;
    Job job;
    job.picture = cloneFrame(frame);
    if (!job.picture) return;
    job.options.quality = kit::integer(v, QStringLiteral("JPEGImageQuality"), 70);
    job.options.width = std::max(0, kit::integer(v, QStringLiteral("OutputImageWidth"), 0));
    job.options.height = std::max(0, kit::integer(v, QStringLiteral("OutputImageHeight"), 0));
    job.options.region = QRect(kit::integer(v, QStringLiteral("CaptureRegion\\X"), 0),
                               kit::integer(v, QStringLiteral("CaptureRegion\\Y"), 0),
                               kit::integer(v, QStringLiteral("CaptureRegion\\Width"), 0),
                               kit::integer(v, QStringLiteral("CaptureRegion\\Height"), 0));
    QString name = kit::text(v, QStringLiteral("FileName"), QString());
    // The counter advances only when a picture is taken, so the numbers are 1, 2, … in the order
    // the files are taken.
    if (!kit::flag(v, QStringLiteral("DontUseCounter"), false)) name += QString::number(++counter_);
    QString folder = kit::text(v, QStringLiteral("Path"), QString());
    if (!folder.isEmpty() && !folder.endsWith(u'/')) folder += u'/';
    job.path = folder + name + QStringLiteral(".jpg");
    job_ = std::move(job);
    // Clearing requested_ in the same critical section that sets job_ keeps outputs() at "1"
    // continuously.
    requested_ = false;
    lock.unlock();
    wake_.notify_all();
}

void ImageGrabberFilter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return quit_ || job_.has_value(); });
        if (!job_) return; // quit with nothing left to write
        Job job = std::move(*job_);
        job_.reset();
        // busy_ covers the gap between job_ being emptied and finish() returning, so outputs()
        // still reports the request as pending.
        busy_ = true;
        lock.unlock();
        finish(job);
        lock.lock();
        busy_ = false;
    }
}

void ImageGrabberFilter::finish(const Job& job) {
    QString error;
    // Runs without the mutex, so process() and outputs() are not held up by encoding or disk
    // writes.
    const bool ok = jpeg_.write(job.picture.get(), job.options, job.path, &error);
    std::lock_guard lock(mutex_);
    if (ok)
        ++saved_;
    else
        errors_ << error;
}

QVariantMap ImageGrabberFilter::outputs() const {
    std::lock_guard lock(mutex_);
    const bool pending = requested_ || busy_ || job_.has_value();
    return {{QStringLiteral("Trigger"), pending ? QStringLiteral("1") : QStringLiteral("0")}};
}

QStringList ImageGrabberFilter::takeErrors() {
    std::lock_guard lock(mutex_);
    QStringList taken;
    // Swapping hands over the list and leaves errors_ empty in one step.
    taken.swap(errors_);
    return taken;
}

int ImageGrabberFilter::savedCount() const {
    std::lock_guard lock(mutex_);
    return saved_;
}

} // namespace media
