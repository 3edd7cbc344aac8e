// The reader's pictures: PNG and JPEG data (hexadecimal or binary) checked
// and kept, metafiles and bitmaps kept as placeholders of their size.
#include <algorithm>
#include <cstring>

#include "messages/RtfReaderState.h"
#include "support/AsciiText.h"

namespace quilo::rtf {

void Reader::BeginPicture() {
    if (st_.dest == Dest::Picture) {
        // The nested group is skipped whole, so the outer picture's data and state are kept.
        SkipGroup();  // a picture inside a picture
        return;
    }
    st_.dest = Dest::Picture;
    // picW_ and picH_ are not reset here. EndPicture clears them, so they start at 0 for each
    // picture.
    pic_ = RtfPicture{};
    picKind_ = PicKind::None;
    picNibble_ = -1;
    picTooLarge_ = false;
}

void Reader::ApplyPictureWord(Word word, long long param) {
    auto clampInt = [](long long v, long long lo, long long hi) {
        return int(std::clamp(v, lo, hi));
    };
    switch (word) {
        // The last blip word seen decides the kind. Scales are kept between 1 and 1000 and sizes
        // between 0 and 1000000.
        case Word::Pngblip: picKind_ = PicKind::Png; break;
        case Word::Jpegblip: picKind_ = PicKind::Jpeg; break;
        case Word::MetafileBlip: picKind_ = PicKind::Metafile; break;
        case Word::BitmapBlip: picKind_ = PicKind::Bitmap; break;
        case Word::Picw: picW_ = std::clamp(param, 0LL, 1000000LL); break;
        case Word::Pich: picH_ = std::clamp(param, 0LL, 1000000LL); break;
        case Word::Picwgoal: pic_.goalWidthTwips = clampInt(param, 0, 1000000); break;
        case Word::Pichgoal: pic_.goalHeightTwips = clampInt(param, 0, 1000000); break;
        case Word::Picscalex: pic_.scaleX = clampInt(param, 1, 1000); break;
        case Word::Picscaley: pic_.scaleY = clampInt(param, 1, 1000); break;
        default: break;
    }
}

void Reader::AppendPictureHex(const char* s, std::size_t n) {
    // Only PNG and JPEG data is kept. Hex for any other kind is ignored.
    if (picKind_ != PicKind::Png && picKind_ != PicKind::Jpeg) return;
    for (std::size_t k = 0; k < n; ++k) {
        const int v = HexDigitValue(s[k]);
        // Characters that are not hex digits, such as line breaks, are passed over without
        // breaking a pair.
        if (v < 0) continue;
        if (picNibble_ < 0) {
            // A lone first digit is held in picNibble_, even across calls. For example, "8"
            // followed by "9" makes the byte 0x89.
            picNibble_ = v;
        } else {
            if (pic_.data.size() < kRtfMaxPictureBytes)
                pic_.data += char((picNibble_ << 4) | v);
            else
                picTooLarge_ = true;
            picNibble_ = -1;
        }
    }
}

void Reader::AddPicture(RtfPicture&& picture) {
    // A list paragraph's marker that is still due is written before the picture, so the marker
    // comes first.
    if (ListMarkerDue()) ListItem(true);
    const std::int32_t index = std::int32_t(doc_.pictures.size());
    doc_.pictures.push_back(std::move(picture));
    // The picture sits in the body where its group began.
    RtfRun run;
    run.start = std::uint32_t(doc_.text.size());
    run.format = st_.format;
    run.link = st_.link;
    run.picture = index;
    doc_.runs.push_back(run);
}

void Reader::EndPicture() {
    const bool supported = picKind_ == PicKind::Png || picKind_ == PicKind::Jpeg;
    if (supported && !pic_.data.empty()) {
        const std::string& d = pic_.data;
        // The data must begin with the 8-byte PNG signature, or with FF D8 FF for JPEG, and match
        // the blip word. Otherwise the picture is refused and flagged.
        const bool png = d.size() >= 8 && std::memcmp(d.data(), "\x89PNG\r\n\x1a\n", 8) == 0;
        const bool jpeg = d.size() >= 3 && static_cast<unsigned char>(d[0]) == 0xFF &&
                          static_cast<unsigned char>(d[1]) == 0xD8 &&
                          static_cast<unsigned char>(d[2]) == 0xFF;
        const bool fits = picKind_ == PicKind::Png ? png : jpeg;
        if (fits && !picTooLarge_) {
            pic_.kind = picKind_ == PicKind::Png ? RtfPictureKind::Png : RtfPictureKind::Jpeg;
            // The picture goes to the body the picture group sits in.
            const Dest saved = st_.dest;
            // Whether the picture is shown is judged as body text, not as the picture destination.
            st_.dest = Dest::Body;
            if (st_.Shown()) AddPicture(std::move(pic_));
            st_.dest = saved;
        } else {
            doc_.issues |= kRtfBadPicture;
        }
    } else if (supported && picTooLarge_) {
        doc_.issues |= kRtfBadPicture;
    } else if (picKind_ == PicKind::Metafile || picKind_ == PicKind::Bitmap) {
        // A picture the viewer cannot draw keeps its place and size.
        pic_.kind = RtfPictureKind::Placeholder;
        pic_.data.clear();
        auto twips = [&](long long v) {
            // Metafile sizes in hundredths of a millimetre become twips, so 2540 gives 1440.
            // Bitmap pixels count 15 twips each, so 100 gives 1500.
            v = picKind_ == PicKind::Metafile ? v * 1440 / 2540 : v * 15;
            return int(std::clamp(v, 0LL, 1000000LL));
        };
        if (pic_.goalWidthTwips == 0) pic_.goalWidthTwips = twips(picW_);
        if (pic_.goalHeightTwips == 0) pic_.goalHeightTwips = twips(picH_);
        if (st_.Shown()) AddPicture(std::move(pic_));
    }
    // Every outcome ends with a clean state, so the next picture starts from nothing.
    pic_ = RtfPicture{};
    picW_ = picH_ = 0;
    picKind_ = PicKind::None;
    picNibble_ = -1;
    picTooLarge_ = false;
}

void Reader::SkipBinary(long long n, bool keep) {
    const std::size_t left = std::size_t(end_ - p_);
    // A negative count reads as zero bytes.
    if (n < 0) n = 0;
    std::size_t take = std::size_t(n);
    if (static_cast<unsigned long long>(n) > left) {
        doc_.issues |= kRtfBinaryBeyondInput;
        take = left;
        // What the word claimed is not there: the picture is dropped.
        keep = false;
        // A Broken picture matches none of EndPicture's cases, so it is dropped without the
        // bad-picture flag.
        if (st_.dest == Dest::Picture) picKind_ = PicKind::Broken;
    }
    if (keep) {
        // Data that would pass the limit is not appended at all, so a partial picture is never
        // kept.
        if (pic_.data.size() + take <= kRtfMaxPictureBytes)
            pic_.data.append(p_, take);
        else
            picTooLarge_ = true;
    }
    p_ += take;
}

}  // namespace quilo::rtf
