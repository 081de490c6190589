/*
 * Serialises fragmented MP4 boxes into byte vectors and prepares H.264 input for them. Boxes
 * appends big-endian fields to one caller-owned vector and patches each box's size once the box is
 * closed. initSegment and trak build the header tree: one trak per Track, with empty sample tables
 * and a trex per track. fragment writes one moof, then an mdat whose payload positions are patched
 * back into the moof's trun boxes. annexBUnits, avcSample and parameterSets split Annex B streams
 * into the length-prefixed samples and avcC parameter sets the boxes need.
 */
#include "platform/media/fmp4_writer.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace media::fmp4 {

namespace {

constexpr uint32_t kKeySampleFlags = 0x02000000;    // depends on no other sample
constexpr uint32_t kNonKeySampleFlags = 0x01010000; // depends on others, not a sync sample

// Appends to a vector it does not own, so the vector must outlive it; every multi-byte field is
// written big-endian, most significant byte first.
class Boxes {
public:
    explicit Boxes(std::vector<uint8_t>& out) : out_(out) {}
    void u8(uint32_t v) { out_.push_back(uint8_t(v)); }
    void u16(uint32_t v) {
        u8(v >> 8);
        u8(v);
    }
    void u24(uint32_t v) {
        u8(v >> 16);
        u16(v);
    }
    void u32(uint32_t v) {
        u16(v >> 16);
        u16(v);
    }
    void u64(uint64_t v) {
        u32(uint32_t(v >> 32));
        u32(uint32_t(v));
    }
    void zeros(size_t n) { out_.insert(out_.end(), n, 0); }
    void bytes(const std::vector<uint8_t>& b) { out_.insert(out_.end(), b.begin(), b.end()); }
    void fourcc(const char* c) { out_.insert(out_.end(), c, c + 4); }
    // Writes a zero size placeholder and returns the box's offset; the matching end() must be
    // called once the content is written, innermost box first, or the outer sizes come out wrong.
    size_t begin(const char* type) {
        const size_t at = out_.size();
        u32(0);
        fourcc(type);
        return at;
    }
    // A full box: the plain header followed by one version byte and 24 bits of flags.
    size_t beginFull(const char* type, uint8_t version, uint32_t flags) {
        const size_t at = begin(type);
        u8(version);
        u24(flags);
        return at;
    }
    // The size covers the whole box from its own header to the current end of the vector,
    // including all nested boxes.
    void end(size_t at) { patch32(at, uint32_t(out_.size() - at)); }
    void patch32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out_[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
    }
    size_t size() const { return out_.size(); }
    // The 3x3 transformation matrix of mvhd and tkhd in fixed point: the identity, with 16.16
    // values on the diagonal and 2.30 for the last entry.
    void matrix() {
        for (uint32_t v : {0x00010000u, 0u, 0u, 0u, 0x00010000u, 0u, 0u, 0u, 0x40000000u})
            u32(v);
    }
    // An MPEG-4 descriptor's tag and its length in the four-byte form.
    void descriptor(uint8_t tag, size_t length) {
        // For example, length 300 is written as 80 80 82 2C: three continuation bytes holding bits
        // 21, 14 and 7 upward, then the low seven bits. Lengths of 2^28 and above do not fit.
        u8(tag);
        for (int shift = 21; shift > 0; shift -= 7)
            u8(0x80 | ((length >> shift) & 0x7f));
        u8(length & 0x7f);
    }

private:
    std::vector<uint8_t>& out_;
};

void avcConfiguration(Boxes& b, const Track& t) {
    const size_t avcC = b.begin("avcC");
    b.u8(1);
    // Profile, compatibility and level are bytes 1 to 3 of the SPS, which follow its NAL header
    // byte; the fallback bytes are used only when the SPS is too short to hold them.
    b.u8(t.sps.size() > 1 ? t.sps[1] : 0x4d); // profile
    b.u8(t.sps.size() > 2 ? t.sps[2] : 0);    // compatibility
    b.u8(t.sps.size() > 3 ? t.sps[3] : 0x1f); // level
    b.u8(0xff);                               // 4-byte NAL lengths
    b.u8(0xe1);                               // one SPS
    b.u16(uint32_t(t.sps.size()));
    b.bytes(t.sps);
    b.u8(1); // one PPS
    b.u16(uint32_t(t.pps.size()));
    b.bytes(t.pps);
    const uint8_t profile = t.sps.size() > 1 ? t.sps[1] : 0;
    // For these profile values, avcC also carries chroma format and bit-depth fields after the PPS
    // list.
    if (profile == 100 || profile == 110 || profile == 122 || profile == 144) {
        b.u8(0xfc | 1); // 4:2:0
        b.u8(0xf8);     // 8 bit luma
        b.u8(0xf8);     // 8 bit chroma
        b.u8(0);        // no SPS extensions
    }
    b.end(avcC);
}

void videoEntry(Boxes& b, const Track& t) {
    const size_t avc1 = b.begin("avc1");
    b.zeros(6);
    b.u16(1); // data reference
    b.zeros(16);
    // Written as 16-bit fields, so only the low 16 bits of each dimension are kept.
    b.u16(uint32_t(t.width));
    b.u16(uint32_t(t.height));
    b.u32(0x00480000); // 72 dpi
    b.u32(0x00480000);
    b.u32(0);
    b.u16(1); // one frame per sample
    b.zeros(32);
    b.u16(0x18);
    b.u16(0xffff);
    avcConfiguration(b, t);
    b.end(avc1);
}

void audioEntry(Boxes& b, const Track& t) {
    const size_t mp4a = b.begin("mp4a");
    b.zeros(6);
    b.u16(1); // data reference
    b.zeros(8);
    b.u16(uint32_t(t.channels));
    b.u16(16);
    b.u16(0);
    b.u16(0);
    // The sample rate in 16.16 fixed point, so only rates below 65536 fit.
    b.u32(uint32_t(t.sampleRate) << 16);
    const size_t esds = b.beginFull("esds", 0, 0);
    const size_t config = t.audioConfig.size();
    // The DecoderConfig body is 13 fixed bytes (type, stream type, buffer size, two bitrates) plus
    // the 5-byte header of the 0x05 descriptor and the config itself. For a 2-byte config that is
    // 20 bytes, and the ES descriptor then holds 3 + 5 + 20 + 5 + 1 = 34.
    const size_t decoderConfig = 13 + 5 + config;
    b.descriptor(0x03, 3 + 5 + decoderConfig + 5 + 1);
    b.u16(t.id);
    b.u8(0);
    b.descriptor(0x04, decoderConfig);
    b.u8(0x40);       // MPEG-4 audio
    b.u8(0x15);       // audio stream
    b.u24(0);         // buffer size
    b.u32(t.bitrate); // maximum
    b.u32(t.bitrate); // average
    b.descriptor(0x05, config);
    b.bytes(t.audioConfig);
    b.descriptor(0x06, 1);
    b.u8(0x02);
    b.end(esds);
    b.end(mp4a);
}

void trak(Boxes& b, const Track& t) {
    const size_t trak = b.begin("trak");
    const size_t tkhd = b.beginFull("tkhd", 0, 3); // enabled, in the movie
    b.u32(0);
    b.u32(0);
    b.u32(t.id);
    b.u32(0);
    b.u32(0); // duration: fragments only
    b.zeros(8);
    b.u16(0);
    b.u16(0);
    // Volume 1.0 (8.8 fixed point) for audio; video tracks have no volume.
    b.u16(t.video ? 0 : 0x0100);
    b.u16(0);
    b.matrix();
    // Width and height in 16.16 fixed point; audio tracks have zero size.
    b.u32(t.video ? uint32_t(t.width) << 16 : 0);
    b.u32(t.video ? uint32_t(t.height) << 16 : 0);
    b.end(tkhd);

    const size_t mdia = b.begin("mdia");
    const size_t mdhd = b.beginFull("mdhd", 0, 0);
    b.u32(0);
    b.u32(0);
    b.u32(t.timescale);
    b.u32(0);
    b.u16(0x55c4); // "und"
    b.u16(0);
    b.end(mdhd);
    const size_t hdlr = b.beginFull("hdlr", 0, 0);
    b.u32(0);
    b.fourcc(t.video ? "vide" : "soun");
    b.zeros(12);
    const char* name = t.video ? "VideoHandler" : "SoundHandler";
    for (const char* c = name; *c; ++c)
        b.u8(uint8_t(*c));
    b.u8(0);
    b.end(hdlr);

    const size_t minf = b.begin("minf");
    if (t.video) {
        const size_t vmhd = b.beginFull("vmhd", 0, 1);
        b.zeros(8);
        b.end(vmhd);
    } else {
        const size_t smhd = b.beginFull("smhd", 0, 0);
        b.zeros(4);
        b.end(smhd);
    }
    const size_t dinf = b.begin("dinf");
    const size_t dref = b.beginFull("dref", 0, 0);
    b.u32(1);
    b.end(b.beginFull("url ", 0, 1)); // the data is in this file
    b.end(dref);
    b.end(dinf);
    const size_t stbl = b.begin("stbl");
    const size_t stsd = b.beginFull("stsd", 0, 0);
    b.u32(1);
    if (t.video)
        videoEntry(b, t);
    else
        audioEntry(b, t);
    b.end(stsd);
    // The sample tables are empty, with zero entry counts, because all samples come in fragments.
    for (const char* empty : {"stts", "stsc", "stco"}) {
        const size_t box = b.beginFull(empty, 0, 0);
        b.u32(0);
        b.end(box);
    }
    const size_t stsz = b.beginFull("stsz", 0, 0);
    // Sample size 0 with a count of 0: there are no per-sample sizes in the init segment.
    b.u32(0);
    b.u32(0);
    b.end(stsz);
    b.end(stbl);
    b.end(minf);
    b.end(mdia);
    b.end(trak);
}

} // namespace

// The result is ftyp followed by moov, holding mvhd, one trak per track in the given order, and an
// mvex holding one trex per track. An empty list still yields a valid moov with no tracks.
std::vector<uint8_t> initSegment(const std::vector<Track>& tracks) {
    std::vector<uint8_t> out;
    Boxes b(out);
    const size_t ftyp = b.begin("ftyp");
    b.fourcc("isom");
    b.u32(0x200);
    for (const char* brand : {"isom", "iso6", "iso2", "avc1", "mp41"})
        b.fourcc(brand);
    b.end(ftyp);

    const size_t moov = b.begin("moov");
    const size_t mvhd = b.beginFull("mvhd", 0, 0);
    b.u32(0);
    b.u32(0);
    // The movie timescale is 1000 units per second; each track's own timescale goes into its mdhd.
    b.u32(1000);
    b.u32(0);
    b.u32(0x00010000); // rate 1.0
    b.u16(0x0100);     // volume 1.0
    b.zeros(10);
    b.matrix();
    b.zeros(24);
    // next_track_ID must exceed every id in use. For ids 1 and 3 it is 4; with no tracks it is 1.
    uint32_t next = 1;
    for (const Track& t : tracks)
        next = std::max(next, t.id + 1);
    b.u32(next);
    b.end(mvhd);
    for (const Track& t : tracks)
        trak(b, t);
    const size_t mvex = b.begin("mvex");
    for (const Track& t : tracks) {
        const size_t trex = b.beginFull("trex", 0, 0);
        b.u32(t.id);
        // The default sample description index is 1, the single stsd entry written by trak(); the
        // other defaults are zero because each trun carries its own durations, sizes and flags.
        b.u32(1);
        b.u32(0);
        b.u32(0);
        b.u32(0);
        b.end(trex);
    }
    b.end(mvex);
    b.end(moov);
    return out;
}

// The output must be appended right after the init segment's tracks in the stream. Offsets are
// measured from the start of this moof, as tfhd declares with default-base-is-moof.
std::vector<uint8_t> fragment(uint32_t sequence, const std::vector<TrackRun>& runs) {
    std::vector<uint8_t> out;
    Boxes b(out);
    const size_t moof = b.begin("moof");
    const size_t mfhd = b.beginFull("mfhd", 0, 0);
    b.u32(sequence);
    b.end(mfhd);
    // Only non-empty runs get a traf, and the mdat loop skips the same runs. This keeps
    // offsets[run] aligned with the runs whose data is written.
    std::vector<size_t> offsets; // where each run's data offset goes
    for (const TrackRun& r : runs) {
        if (r.samples.empty()) continue;
        const size_t traf = b.begin("traf");
        const size_t tfhd = b.beginFull("tfhd", 0, 0x020000); // default-base-is-moof
        b.u32(r.trackId);
        b.end(tfhd);
        const size_t tfdt = b.beginFull("tfdt", 1, 0);
        b.u64(r.baseTime);
        b.end(tfdt);
        // Data offset, and per sample its duration, size and flags.
        const size_t trun = b.beginFull("trun", 0, 0x000701);
        b.u32(uint32_t(r.samples.size()));
        // The data offset field's position, remembered so it can be patched once the mdat position
        // of this run's bytes is known.
        offsets.push_back(b.size());
        b.u32(0);
        for (const Sample& s : r.samples) {
            b.u32(s.duration);
            b.u32(uint32_t(s.data.size()));
            b.u32(s.key ? kKeySampleFlags : kNonKeySampleFlags);
        }
        b.end(trun);
        b.end(traf);
    }
    b.end(moof);
    const size_t mdat = b.begin("mdat");
    size_t run = 0;
    for (const TrackRun& r : runs) {
        if (r.samples.empty()) continue;
        // The run's first byte is at the current size, counted from the moof's start. For example,
        // with a 100-byte moof and an 8-byte mdat header, the first run starts at 108; a second
        // run after 500 bytes of samples starts at 608.
        b.patch32(offsets[run++], uint32_t(b.size() - moof));
        for (const Sample& s : r.samples)
            b.bytes(s.data);
    }
    b.end(mdat);
    return out;
}

// The returned pointers point into data and stay valid only as long as the caller's buffer does.
std::vector<std::pair<const uint8_t*, size_t>> annexBUnits(const uint8_t* data, size_t size) {
    std::vector<std::pair<const uint8_t*, size_t>> units;
    // A start of SIZE_MAX means no start code has been seen yet, so bytes before the first start
    // code are not returned as a unit.
    size_t i = 0, start = SIZE_MAX;
    auto close = [&](size_t end) {
        if (start == SIZE_MAX) return;
        // Trailing zero bytes are trimmed from every unit. This drops the leading zero of a
        // following 4-byte start code, and also any zeros the unit itself ends with.
        while (end > start && data[end - 1] == 0) // the zero byte of a 4-byte start code
            --end;
        // Units that come out empty, such as two adjacent start codes, are not returned.
        if (end > start) units.emplace_back(data + start, end - start);
    };
    // For example, with bytes 00 00 00 01 A B 00 00 01 C D, the match at offset 1 opens a unit at
    // 4, the match at 6 closes it as A B, and close(size) returns C D.
    while (i + 3 <= size) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            close(i);
            i += 3;
            start = i;
        } else {
            ++i;
        }
    }
    close(size);
    return units;
}

namespace {
bool startsWithStartCode(const uint8_t* d, size_t n) {
    return (n >= 3 && d[0] == 0 && d[1] == 0 && d[2] == 1) ||
           (n >= 4 && d[0] == 0 && d[1] == 0 && d[2] == 0 && d[3] == 1);
}
} // namespace

// Input without a leading start code is copied unchanged, as already length-prefixed.
std::vector<uint8_t> avcSample(const uint8_t* data, size_t size) {
    if (!startsWithStartCode(data, size)) return std::vector<uint8_t>(data, data + size);
    std::vector<uint8_t> out;
    out.reserve(size + 16);
    for (const auto& [unit, length] : annexBUnits(data, size)) {
        // The NAL unit type is the low five bits of the unit's first byte.
        const int type = unit[0] & 0x1f;
        if (type == 7 || type == 8 || type == 9) continue; // SPS, PPS, delimiter
        // Each unit is written behind its length as 4 bytes, most significant first, matching the
        // 4-byte NAL lengths declared in avcC.
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(uint8_t(length >> shift));
        out.insert(out.end(), unit, unit + length);
    }
    return out;
}

bool parameterSets(const uint8_t* data, size_t size, std::vector<uint8_t>* sps,
                   std::vector<uint8_t>* pps) {
    sps->clear();
    pps->clear();
    for (const auto& [unit, length] : annexBUnits(data, size)) {
        const int type = unit[0] & 0x1f;
        // Only the first SPS and the first PPS are kept; later ones are ignored.
        if (type == 7 && sps->empty()) sps->assign(unit, unit + length);
        if (type == 8 && pps->empty()) pps->assign(unit, unit + length);
    }
    // The SPS must have at least 4 bytes, because avcC and codecs() read its bytes 1 to 3.
    return sps->size() >= 4 && !pps->empty();
}

std::string codecs(const std::vector<Track>& tracks) {
    std::string out;
    for (const Track& t : tracks) {
        if (!out.empty()) out += ',';
        char name[32];
        if (t.video) {
            // Two hex digits each for profile, compatibility and level; all three become 00 when
            // the SPS is shorter than 4 bytes.
            std::snprintf(name, sizeof name, "avc1.%02x%02x%02x", t.sps.size() > 3 ? t.sps[1] : 0,
                          t.sps.size() > 3 ? t.sps[2] : 0, t.sps.size() > 3 ? t.sps[3] : 0);
        } else {
            // The audio object type is the top five bits of the AudioSpecificConfig's first byte,
            // and 2 when there is no config.
            const int objectType = t.audioConfig.empty() ? 2 : t.audioConfig[0] >> 3;
            std::snprintf(name, sizeof name, "mp4a.40.%d", objectType);
        }
        out += name;
    }
    return out;
}

} // namespace media::fmp4
