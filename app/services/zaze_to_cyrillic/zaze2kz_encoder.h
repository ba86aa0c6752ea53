#pragma once

#include "app/services/zaze_to_cyrillic/zaze2kz_model.h"

#include <QStringView>
#include <cstddef>
#include <span>
#include <vector>

// Evaluates the model's character network over a window of text: embeddings, the input block, the dilated
// residual convolutions, and for one word at a time the head's log-probability rows (two frames per character).
// Only the positions the requested ranges depend on are computed. Work buffers are owned here, grow on demand and
// are reused by every call, so one encoder serves one thread at a time.
class Zaze2KzEncoder {
public:
    static constexpr size_t kInitialInputFloats = 20480;
    static constexpr size_t kInitialStateFloats = 51200;
    static constexpr size_t kInitialHiddenFloats = 32768;
    static constexpr size_t kInitialLogProbFloats = 24576;

    // A half-open range of window positions.
    struct Span {
        int begin = 0;
        int end = 0;
    };

    explicit Zaze2KzEncoder(const Zaze2KzModel &model);

    // Makes the embedding and state buffers hold a window of the given length (at least doubling when they grow).
    void ensureSeqCapacity(int windowLength);
    // Runs the encoder over chunk[windowStart, windowStart + windowLength). The ranges are relative to the window,
    // ascending and disjoint; afterwards finalState(p) holds the state of every position p inside a range.
    // The window's borders are hard edges (zero padding), not the neighbouring characters of the chunk.
    void encodeWindowStates(QStringView chunk, int windowStart, int windowLength, std::span<const int> rangeStarts,
        std::span<const int> rangeEnds);
    // Makes the head's buffers hold a word of the given length.
    void ensureWordCapacity(int wordLength);
    // Writes frames 0 .. 2 * length - 1 of logProbRows() from the final states of window positions
    // offset .. offset + length - 1: frames 2i and 2i + 1 belong to position offset + i.
    void computeWordSpanLogProbs(int offset, int length);

    // Natural-log probabilities over the output symbols, frame f at f * outputSymbolCount.
    std::span<const float> logProbRows() const { return m_logProbRows; }
    // The final state of a window position (channelCount floats), valid inside the last ranges.
    std::span<const float> finalState(int position) const;
    // How many window positions the buffers hold now.
    size_t positionCapacity() const;
    // What the last encodeWindowStates computed: embeddings, input block, and per layer the span it covers (the
    // last layer computes only the ranges inside its span).
    Span embeddingSpan() const { return m_embeddingSpan; }
    Span inputBlockSpan() const { return m_inputBlockSpan; }
    std::span<const Span> layerSpans() const { return m_need; }

    // x * sigmoid(x) with tanh replaced by a clamped [7/6] Pade approximant, in floats.
    static float siluFast(float x);

private:
    void encodeInputBlock(QStringView window, float *out, Span span);
    void runLayer(int layer, const float *in, float *out, std::span<const Span> segments);

    const Zaze2KzModel &m_model;
    std::vector<float> m_inputBuffer;
    std::vector<float> m_stateBufferA;
    std::vector<float> m_stateBufferB;
    std::vector<float> m_hiddenBuffer;
    std::vector<float> m_logProbRows;
    std::vector<Span> m_need; // per layer, the positions it must compute
    std::vector<Span> m_segments; // scratch for the last layer's ranges
    Span m_embeddingSpan;
    Span m_inputBlockSpan;
    int m_windowLength = 0;
};
