#pragma once
// Builds a picture of a smaller size from the rows of a larger one as a decoder hands them over,
// so that the larger picture never exists whole. Each pixel of the result is the average of the
// source area it covers (fractional at its edges), weighted by alpha so that transparent pixels
// lend no colour. When the sizes are equal the rows go straight into the result.

#include <QImage>
#include <QSize>

#include <vector>

class PictureReducer {
public:
    // The order in which the decoder hands over rows: top row first, bottom row first (BMP), or
    // scattered pixels of any row at any time (an interlaced PNG's passes).
    enum class Order { TopDown, BottomUp, AnyOrder };

    PictureReducer(QSize source, QSize target, Order order);

    // False when the result or the working rows could not be allocated.
    bool Valid() const { return valid_; }
    bool Reducing() const { return reducing_; }

    // TopDown and BottomUp: the decoder writes the next source row (source width, QImage's
    // ARGB32) at NextRow(), then calls RowDone(). Without reduction NextRow() is the result's
    // own row.
    QRgb* NextRow();
    void RowDone();
    // The next `count` source rows are fully transparent (run-length bitmaps that skip them).
    void SkipRows(long long count);

    // AnyOrder: `count` pixels of source row y at columns first, first + step, ...
    void AddPixels(int y, int first, int step, const QRgb* pixels, int count);

    // The result, once every row has been handed over (rows never handed over are transparent).
    QImage Take();

    // Bytes of working memory AnyOrder needs besides the result.
    static long long AnyOrderWorkingBytes(QSize target);

private:
    // Where each source index along one side lands: the first target index it covers and the
    // share of it that falls there; the rest (if any) falls on the next one.
    struct Axis {
        std::vector<int> first;
        std::vector<float> share;
        // The source indices whose first target index is o: begin[o] to begin[o + 1].
        std::vector<int> begin;
        float span = 1;  // source pixels per target pixel
        void Build(int source, int target);
    };

    // Spread() reduces one source row (or a pass's scattered part of one) across into spread_;
    // AddSpread() adds spread_ times `weight` to a row of sums.
    void Spread(const QRgb* row, int first, int step, int count);
    void SpreadOpaqueRow(const QRgb* row);
    void AddSpread(float* into, float weight);
    void EmitRow(int targetRow, const float* sums);

    QSize source_, target_;
    Order order_;
    bool valid_ = false;
    bool reducing_ = false;
    QImage result_;
    Axis across_, down_;
    std::vector<QRgb> row_;        // the source row being written
    std::vector<float> spread_;    // that row reduced across: premultiplied b, g, r, a per target column
    std::vector<float> sums_;      // TopDown/BottomUp: two target rows; AnyOrder: every target row
    long long fed_ = 0;            // source rows handed over, in the decoder's order
    int window_ = 0;               // the target row (in feeding order) that sums_ begins with
};
