/*
 * Shrinks a picture by area averaging while a decoder hands it over, either row by row (top down
 * or bottom up) or as scattered runs of pixels in any order. Each axis is mapped once by
 * Axis::Build; Spread turns one source row into weighted, alpha-premultiplied sums per target
 * column, and AddSpread adds those sums into target rows by their vertical shares. Ordered input
 * keeps only two target rows of sums and writes each one out through EmitRow once no later source
 * row can reach it. Input in any order keeps sums for the whole target until Take. When no
 * reduction is needed, pixels go straight into the result image.
 */
#include "pictures/PictureReducer.h"

#include <algorithm>
#include <cstring>
#include <new>

// For each source pixel, first is the target pixel its span starts in and share is the part of it
// that falls there; the rest belongs to the next target pixel. Example for 5 into 2: pixel 2 spans
// [4, 6) against a boundary at 5, so first is 0 and share is 0.5; pixels 0, 1, 3 and 4 fall whole
// into one target pixel, and begin is {0, 3, 5}.
void PictureReducer::Axis::Build(int source, int target) {
    // In units of 1/target of a source pixel, source pixel i spans [i * target, (i + 1) * target)
    // and target pixel o spans [o * source, (o + 1) * source): whole numbers throughout.
    first.resize(static_cast<size_t>(source));
    share.resize(static_cast<size_t>(source));
    // begin[target] stays source as the end of the last target pixel. The loop runs downwards so
    // that begin[o] ends up holding the lowest source pixel that starts in o.
    begin.assign(static_cast<size_t>(target) + 1, source);
    for (long long i = source - 1; i >= 0; --i) {
        const long long start = i * target, end = start + target;
        const long long o = start / source;
        const long long boundary = (o + 1) * source;
        first[static_cast<size_t>(i)] = static_cast<int>(o);
        begin[static_cast<size_t>(o)] = static_cast<int>(i);
        share[static_cast<size_t>(i)] =
            end <= boundary ? 1.0f : static_cast<float>(boundary - start) / static_cast<float>(target);
    }
    // The number of source pixels one target pixel covers along this axis, 2.5 in the example.
    span = static_cast<float>(source) / static_cast<float>(target);
}

// The size of sums_ for Order::AnyOrder, which keeps four floats for every target pixel.
long long PictureReducer::AnyOrderWorkingBytes(QSize target) {
    return static_cast<long long>(target.width()) * target.height() * 4 * static_cast<long long>(sizeof(float));
}

PictureReducer::PictureReducer(QSize source, QSize target, Order order)
    : source_(source), target_(target), order_(order) {
    // A target that is empty or larger than the source leaves valid_ false, so Take answers a null
    // image.
    if (target.width() < 1 || target.height() < 1 || target.width() > source.width() ||
        target.height() > source.height())
        return;
    reducing_ = target != source;
    result_ = QImage(target, QImage::Format_ARGB32);
    if (result_.isNull()) return;
    try {
        if (reducing_) {
            across_.Build(source.width(), target.width());
            down_.Build(source.height(), target.height());
            const size_t rowFloats = static_cast<size_t>(target.width()) * 4;
            spread_.assign(rowFloats, 0.0f);
            // Ordered input needs only the target row being filled and the one below it, because a
            // source row's share never reaches further than the next target row.
            sums_.assign(order == Order::AnyOrder ? rowFloats * static_cast<size_t>(target.height()) : rowFloats * 2,
                         0.0f);
            if (order != Order::AnyOrder) row_.resize(static_cast<size_t>(source.width()));
        } else if (order == Order::AnyOrder) {
            result_.fill(0);  // scattered pixels: whatever a file leaves out stays transparent
        }
    } catch (const std::bad_alloc&) {
        return;
    }
    valid_ = true;
}

QRgb* PictureReducer::NextRow() {
    // When reducing, the caller fills row_ and RowDone folds it in. Otherwise the caller writes
    // straight into the result's scanline, flipped for bottom-up input.
    if (reducing_) return row_.data();
    const long long y = order_ == Order::BottomUp ? source_.height() - 1 - fed_ : fed_;
    return reinterpret_cast<QRgb*>(result_.scanLine(static_cast<int>(y)));
}

// The common case, a whole row without transparency: each target column sums its whole source
// pixels in integers and adds the shares of the (at most two) pixels it splits with a neighbour.
// The sums come out premultiplied by an alpha of 255, as Spread() leaves them.
void PictureReducer::SpreadOpaqueRow(const QRgb* row) {
    const int* begin = across_.begin.data();
    const float* share = across_.share.data();
    float* out = spread_.data();
    for (int o = 0; o < target_.width(); ++o) {
        const int lo = begin[o], hi = begin[o + 1];
        // A split pixel hi - 1 adds its share here; what remains of it is picked up by the next
        // column through lo - 1. In the 5-into-2 example, both columns cover 2 + 0.5 = 2.5 pixels.
        const bool splitsRight = hi > lo && share[hi - 1] < 1.0f;
        const int wholeEnd = splitsRight ? hi - 1 : hi;
        uint32_t r = 0, g = 0, b = 0;
        for (int i = lo; i < wholeEnd; ++i) {
            const QRgb p = row[i];
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
        }
        float fr = static_cast<float>(r), fg = static_cast<float>(g), fb = static_cast<float>(b);
        float covered = static_cast<float>(wholeEnd - lo);
        auto add = [&](QRgb p, float w) {
            fr += w * static_cast<float>(qRed(p));
            fg += w * static_cast<float>(qGreen(p));
            fb += w * static_cast<float>(qBlue(p));
            covered += w;
        };
        if (splitsRight) add(row[hi - 1], share[hi - 1]);
        if (lo > 0 && share[lo - 1] < 1.0f) add(row[lo - 1], 1.0f - share[lo - 1]);
        float* o4 = out + 4 * o;
        // Multiplying by 255 gives the same premultiplied form that Spread's general path produces
        // for an alpha of 255.
        o4[0] = fr * 255.0f;
        o4[1] = fg * 255.0f;
        o4[2] = fb * 255.0f;
        o4[3] = covered * 255.0f;
    }
}

void PictureReducer::Spread(const QRgb* row, int first, int step, int count) {
    if (first == 0 && step == 1 && count == source_.width() &&
        std::all_of(row, row + count, [](QRgb p) { return qAlpha(p) == 255; })) {
        SpreadOpaqueRow(row);
        return;
    }
    std::fill(spread_.begin(), spread_.end(), 0.0f);
    float* out = spread_.data();
    const int* to = across_.first.data();
    const float* share = across_.share.data();
    for (int k = 0, x = first; k < count; ++k, x += step) {
        const QRgb p = row[k];
        const int alpha = qAlpha(p);
        if (alpha == 0) continue;
        const float a = static_cast<float>(alpha);
        const float r = static_cast<float>(qRed(p)) * a, g = static_cast<float>(qGreen(p)) * a,
                    b = static_cast<float>(qBlue(p)) * a;
        // A split never happens in the last target column, where a pixel's end meets the boundary
        // exactly, so o[4..7] always lies inside spread_.
        float* o = out + 4 * to[x];
        const float w = share[x];
        if (w == 1.0f) {
            o[0] += r;
            o[1] += g;
            o[2] += b;
            o[3] += a;
        } else {
            const float v = 1.0f - w;
            o[0] += w * r;
            o[1] += w * g;
            o[2] += w * b;
            o[3] += w * a;
            o[4] += v * r;
            o[5] += v * g;
            o[6] += v * b;
            o[7] += v * a;
        }
    }
}

void PictureReducer::AddSpread(float* into, float weight) {
    const float* from = spread_.data();
    const size_t n = spread_.size();
    for (size_t i = 0; i < n; ++i) into[i] += weight * from[i];
}

void PictureReducer::EmitRow(int targetRow, const float* sums) {
    const int y = order_ == Order::BottomUp ? target_.height() - 1 - targetRow : targetRow;
    auto* out = reinterpret_cast<QRgb*>(result_.scanLine(y));
    const float area = across_.span * down_.span;
    for (int x = 0; x < target_.width(); ++x) {
        const float* s = sums + 4 * x;
        // A pixel that nothing opaque reached stays fully transparent, which also avoids a
        // division by zero.
        if (s[3] <= 0.0f) {
            out[x] = 0;
            continue;
        }
        // Every value here is at least 0: rounding is adding a half and truncating.
        auto level = [](float v) { return std::min(static_cast<int>(v + 0.5f), 255); };
        // Dividing by the alpha sum undoes the premultiplication. The alpha sum over area, the
        // source pixels per target pixel, is the mean alpha: an opaque area gives 255 * area /
        // area = 255.
        out[x] = qRgba(level(s[0] / s[3]), level(s[1] / s[3]), level(s[2] / s[3]), level(s[3] / area));
    }
}

void PictureReducer::RowDone() {
    if (!reducing_) {
        ++fed_;
        return;
    }
    if (fed_ >= source_.height()) return;
    const size_t rowFloats = static_cast<size_t>(target_.width()) * 4;
    const int o = down_.first[static_cast<size_t>(fed_)];
    const float w = down_.share[static_cast<size_t>(fed_)];
    // Every source row from here on lands on target row o or below: the rows above are complete.
    while (window_ < o) {
        EmitRow(window_, sums_.data());
        std::copy(sums_.begin() + static_cast<std::ptrdiff_t>(rowFloats), sums_.end(), sums_.begin());
        std::fill(sums_.begin() + static_cast<std::ptrdiff_t>(rowFloats), sums_.end(), 0.0f);
        ++window_;
    }
    Spread(row_.data(), 0, 1, source_.width());
    AddSpread(sums_.data(), w);
    if (w < 1.0f) AddSpread(sums_.data() + rowFloats, 1.0f - w);
    ++fed_;
}

void PictureReducer::SkipRows(long long count) {
    // The count is clamped to the rows left, so skipping too many never runs past the picture.
    count = std::min<long long>(std::max<long long>(count, 0), source_.height() - fed_);
    if (!reducing_) {
        for (long long i = 0; i < count; ++i) {
            std::memset(NextRow(), 0, static_cast<size_t>(result_.bytesPerLine()));
            ++fed_;
        }
        return;
    }
    // Transparent rows add nothing; the target rows they complete are written when the next row
    // comes or at the end.
    fed_ += count;
}

void PictureReducer::AddPixels(int y, int first, int step, const QRgb* pixels, int count) {
    // Runs that fall outside the source, even only in part, are dropped whole.
    if (y < 0 || y >= source_.height() || count <= 0 || first < 0 ||
        first + static_cast<long long>(count - 1) * step >= source_.width())
        return;
    if (!reducing_) {
        auto* out = reinterpret_cast<QRgb*>(result_.scanLine(y));
        for (int k = 0; k < count; ++k) out[first + k * step] = pixels[k];
        return;
    }
    const size_t rowFloats = static_cast<size_t>(target_.width()) * 4;
    // Here y is the source row itself, so its sums go straight to their place in the full-size
    // table; no window is kept.
    const int o = down_.first[static_cast<size_t>(y)];
    const float w = down_.share[static_cast<size_t>(y)];
    Spread(pixels, first, step, count);
    AddSpread(sums_.data() + rowFloats * static_cast<size_t>(o), w);
    if (w < 1.0f) AddSpread(sums_.data() + rowFloats * static_cast<size_t>(o + 1), 1.0f - w);
}

QImage PictureReducer::Take() {
    if (!valid_) return {};
    if (!reducing_) {
        // Rows the decoder never delivered are cleared to transparent.
        if (order_ != Order::AnyOrder) SkipRows(source_.height() - fed_);
        return std::move(result_);
    }
    const size_t rowFloats = static_cast<size_t>(target_.width()) * 4;
    if (order_ == Order::AnyOrder) {
        for (int y = 0; y < target_.height(); ++y) EmitRow(y, sums_.data() + rowFloats * static_cast<size_t>(y));
    } else {
        // Flushes the target rows still waiting in the window, including those completed only by
        // rows that were skipped.
        for (; window_ < target_.height(); ++window_) {
            EmitRow(window_, sums_.data());
            std::copy(sums_.begin() + static_cast<std::ptrdiff_t>(rowFloats), sums_.end(), sums_.begin());
            std::fill(sums_.begin() + static_cast<std::ptrdiff_t>(rowFloats), sums_.end(), 0.0f);
        }
    }
    return std::move(result_);
}
