#include "core/encoder_view.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

class View : public EncoderView {
public:
    explicit View(QString name) : name_(std::move(name)) {}
    QString webcamName() const override { return name_; }
    int Pull_Port() const override { return 8080; }
    bool IsRunning() const override { return false; }
    EncoderStates GetStates() const override { return {}; }
    ProfileInfo profileInfo() override { return {}; }

private:
    QString name_;
};

// The child run of LeavingAtProgramEndIsSafe: an owner made before the list of views (as
// the program's registry is) registers views and takes them out again when it is destroyed
// at the program's end, after everything made later is gone. The list must still be there.
struct LateOwner {
    View a{"A"};
    View b{"B"};
    LateOwner() = default;
    ~LateOwner() {
        unregister_encoder_view(&a);
        unregister_encoder_view(&b);
    }
};

const bool kChild = [] {
    if (qEnvironmentVariable("TAVI_ENCODER_VIEW_CHILD") != QLatin1String("1")) return false;
    static LateOwner owner;
    register_encoder_view(&owner.a);
    register_encoder_view(&owner.b);
    std::exit(find_encoder_view("B") == &owner.b ? 0 : 3);
}();

TEST(EncoderView, FindsTheFirstViewOfAWebcam) {
    View one("WEBCAM 1"), two("WEBCAM 1"), other("HOF");
    register_encoder_view(&one);
    register_encoder_view(&two);
    register_encoder_view(&other);
    register_encoder_view(&one); // once only
    EXPECT_EQ(encoder_views(), (QList<EncoderView*>{&one, &two, &other}));
    EXPECT_EQ(find_encoder_view("WEBCAM 1"), &one);
    EXPECT_EQ(find_encoder_view("webcam 1"), nullptr);
    unregister_encoder_view(&one);
    EXPECT_EQ(find_encoder_view("WEBCAM 1"), &two);
    unregister_encoder_view(&two);
    unregister_encoder_view(&other);
    unregister_encoder_view(&other);
    register_encoder_view(nullptr);
    EXPECT_TRUE(encoder_views().isEmpty());
}

TEST(EncoderView, LeavingAtProgramEndIsSafe) {
    ASSERT_FALSE(kChild);
    // Freed memory is overwritten in the child, so a list used after its end shows.
    for (int run = 0; run < 5; ++run) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TAVI_ENCODER_VIEW_CHILD", "1");
        env.insert("MALLOC_PERTURB_", "165");
        env.insert("MALLOC_CHECK_", "3");
        child.setProcessEnvironment(env);
        child.start(QFile::symLinkTarget("/proc/self/exe"), {});
        ASSERT_TRUE(child.waitForFinished(30000));
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    }
}

} // namespace
