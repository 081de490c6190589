#pragma once

#include <QRect>
#include <QString>

#include <memory>

extern "C" {
struct AVFrame;
}

// One picture of the engine (YUV 4:2:0, limited range) saved as a JPEG file.
namespace media {

struct JpegOptions {
    int width = 0; // size of the file's picture; 0 = the (cropped) picture's own
    int height = 0;
    int quality = 70; // 0 (smallest file) ... 100 (best picture)
    QRect region;     // part of the picture to save; empty = all of it
};

// The file is written under path + ".part" beside it and renamed to path once complete, so
// nobody ever sees half a picture (an existing file of that name is replaced). False with
// the reason in *error when the picture cannot be encoded or the file cannot be written;
// nothing is left behind then. Any thread; takes about a millisecond per picture.
bool writeJpeg(const AVFrame* picture, const JpegOptions& options, const QString& path,
               QString* error);

// The same, keeping its encoder and scaler for the next picture of the same sizes and
// quality (a grabber saving one picture after the other). One thread at a time.
class JpegWriter {
public:
    JpegWriter();
    ~JpegWriter();
    JpegWriter(const JpegWriter&) = delete;
    JpegWriter& operator=(const JpegWriter&) = delete;

    bool write(const AVFrame* picture, const JpegOptions& options, const QString& path,
               QString* error);

private:
    struct Cache;
    std::unique_ptr<Cache> d_;
};

} // namespace media
