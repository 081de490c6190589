// The filter kit's own cost per picture: each filter's process() on moving test pictures, at
// the picture sizes of the DSL 256 and LAN 1.5 Mbit/s profiles, with the settings the program
// writes for its defaults (overlay: date and time; motion: sensitivity 50, red marking;
// grabber: one JPEG file per second of pictures, written on its own thread).
//
// Usage: tavi_bench_filters [FRAMES=500]
// Prints one line per size and filter: microseconds per picture on the calling thread.
#include "platform/media/ffmpeg_util.h"
#include "platform/media/image_grabber_filter.h"
#include "platform/media/motion_detection_filter.h"
#include "platform/media/text_overlay_filter.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

media::FramePtr picture(int w, int h, int t) {
    media::FramePtr f = media::makeFrame();
    f->format = AV_PIX_FMT_YUV420P;
    f->width = w;
    f->height = h;
    av_frame_get_buffer(f.get(), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) // a diagonal pattern moving by 3 pixels per picture
            f->data[0][y * f->linesize[0] + x] = uint8_t(((x + y + 3 * t) / 16 % 2) ? 200 : 40);
    for (int p = 1; p < 3; ++p)
        for (int y = 0; y < h / 2; ++y)
            for (int x = 0; x < w / 2; ++x)
                f->data[p][y * f->linesize[p] + x] = 128;
    return f;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int frames = argc > 1 ? std::atoi(argv[1]) : 500;
    QTemporaryDir dir;
    for (const auto& [label, w, h, fps] :
         {std::tuple{"DSL 256", 320, 240, 15}, std::tuple{"LAN 1.5", 640, 480, 25}}) {
        std::vector<media::FramePtr> pictures;
        for (int t = 0; t < 16; ++t)
            pictures.push_back(picture(w, h, t));

        media::MotionDetectionFilter motion;
        motion.configure({{"EnableMotiondetection", "1"},
                          {"MinimumPixelLumaDifference", "50"},
                          {"Regions\\0\\MinimumNumberOfChangedPixelsInPercent", "1"},
                          {"NumberOfPostRollFrames", "20"},
                          {"VisualizeMotionAreas", "1"}});
        media::TextOverlayFilter overlay;
        overlay.configure({{"EnableTextoverlay", "1"}, {"OverlayMode", "1"},
                           {"RelativePosition", "1"}, {"UseTransparentBackground", "1"},
                           {"UseBoldFont", "1"}, {"FontSize", "15"}, {"FontTypeFace", "Arial"}});
        media::ImageGrabberFilter grabber;
        grabber.configure({{"Path", dir.path()}, {"DontUseCounter", "1"},
                           {"JPEGImageQuality", "70"}, {"OutputImageWidth", QString::number(w)},
                           {"OutputImageHeight", QString::number(h)}, {"FileName", "bench"}});
        motion.start(w, h);
        overlay.start(w, h);
        grabber.start(w, h);

        qint64 spent[3] = {0, 0, 0};
        QElapsedTimer t;
        for (int i = 0; i < frames; ++i) {
            media::FramePtr p = media::cloneFrame(pictures[size_t(i % 16)].get());
            av_frame_make_writable(p.get());
            if (i % fps == 0) grabber.configure({{"Trigger", "1"}});
            t.start();
            motion.process(p.get(), i);
            spent[0] += t.nsecsElapsed();
            t.start();
            overlay.process(p.get(), i);
            spent[1] += t.nsecsElapsed();
            t.start();
            grabber.process(p.get(), i);
            spent[2] += t.nsecsElapsed();
        }
        grabber.stop();
        const char* names[] = {"motion detection", "text overlay", "image grabber"};
        for (int k = 0; k < 3; ++k)
            std::printf("%s %dx%d %s: %.1f us per picture = %.4f cores at %d pictures/s\n", label,
                        w, h, names[k], spent[k] / 1000.0 / frames, spent[k] / 1e9 / frames * fps,
                        fps);
        std::printf("%s %dx%d image grabber: %d files written\n", label, w, h,
                    grabber.savedCount());
    }
    return 0;
}
