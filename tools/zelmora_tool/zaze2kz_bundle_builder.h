/*
 * Checks a trainer's outputs and converts them into bundle contents, throwing at the first
 * mismatch, so no partly filled result is returned. The alphabets and dilations, together with the
 * shapes of three tensors, fix the model's dimensions, and each tensor is then copied only if its
 * shape agrees with them. The lexicon follows in a strict order: words are sorted, ids are given
 * by position, and only then are skeletons, bigrams and capitalisation pairs resolved through
 * those ids. The helpers in the detail namespace each make one check and name the offending item.
 */
#pragma once

// Builds the contents of a Zaze-to-Cyrillic model bundle from a trainer's outputs: the tensors by their state-dict
// names (from an .npz) and a JSON description of the alphabets, dilations and lexicon. The lexicon is given by word
// text; the builder sorts the words into the reader's order, gives them their ids and resolves every reference.
//
// JSON: {"inputAlphabet": text (symbol 0 padding, symbol 1 unknown), "outputAlphabet": text (symbol 0 the blank),
//   "dilations": [int], "words": [{"text", "casing" 0-3, "frequency" 0-255}],
//   "skeletons": [{"key": "0x" + 16 hex digits (FNV-1a 64 of the normalised Zaze skeleton), "words": [text]}],
//   "bigrams": [[previous, current, strength 0-255]], "capitaliseAfter": [[previous, word]],
//   "capitaliseBefore": [[word, next]]}
// Tensors: embedding [A,C]; input_conv.weight [D,C,E], input_conv.bias [D]; input_proj.weight [D,C],
//   input_proj.bias [D]; input_norm.weight [D], input_norm.bias [D]; layers.<l>.conv.weight [D,D,E],
//   layers.<l>.conv.bias, layers.<l>.norm.weight, layers.<l>.norm.bias [D]; head_hidden.weight [2G,D],
//   head_hidden.bias [2G]; head_output.weight [B,G], head_output.bias [B].

#include "tools/zelmora_tool/npz_reader.h"
#include "tools/zelmora_tool/zaze2kz_bundle_contents.h"

#include <QString>
#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace zaze2kz_builder_detail {
using Json = nlohmann::ordered_json;

// Being noreturn, it lets callers use an iterator or value straight after the check, with no else
// branch.
[[noreturn]] inline void fail(const std::string &message)
{
    throw std::runtime_error(message);
}

// The result points into the given object, so it is valid only as long as the model JSON lives.
inline const Json &member(const Json &object, const char *key)
{
    if (!object.is_object() || !object.contains(key))
        fail(std::string("model JSON has no \"") + key + "\"");
    return object.at(key);
}

// Symbols are UTF-16 code units: a unit's index is its symbol number and the length becomes A or
// B. A character beyond U+FFFF would take two symbols.
inline std::u16string alphabet(const Json &model, const char *key)
{
    const Json &value = member(model, key);
    if (!value.is_string())
        fail(std::string("\"") + key + "\" must be a string");
    return QString::fromStdString(value.get<std::string>()).toStdU16String();
}

// Both bounds are inclusive. The range is tested as long long before any narrowing, so 300 for a
// byte field is refused instead of wrapping to 44; 3.0 and "3" are refused as well.
inline int integer(const Json &value, int low, int high, const std::string &what)
{
    if (!value.is_number_integer() || value.get<long long>() < low || value.get<long long>() > high)
        fail(what + " must be an integer from " + std::to_string(low) + " to " + std::to_string(high));
    return int(value.get<long long>());
}

// The whole shape must match, not just the number of values, so a transposed [8,4] is refused
// where [4,8] is expected. The result refers into the map; the builder copies it into the
// contents.
inline const std::vector<float> &tensor(
    const std::map<std::string, NpyArray> &tensors, const std::string &name, std::vector<size_t> shape)
{
    const auto it = tensors.find(name);
    if (it == tensors.end())
        fail("tensor " + name + " is missing");
    if (it->second.shape != shape) {
        const auto join = [](const std::vector<size_t> &dims) {
            std::string text;
            for (size_t d : dims) {
                if (!text.empty())
                    text += ',';
                text += std::to_string(d);
            }
            return text;
        };
        fail("tensor " + name + " has shape [" + join(it->second.shape) + "], expected [" + join(shape) + "]");
    }
    return it->second.values;
}

// Used for sizes that the JSON does not give; they are read from one tensor and then imposed on
// the others.
inline size_t dimension(const std::map<std::string, NpyArray> &tensors, const std::string &name, size_t axis)
{
    const auto it = tensors.find(name);
    if (it == tensors.end())
        fail("tensor " + name + " is missing");
    if (it->second.shape.size() <= axis)
        fail("tensor " + name + " has too few dimensions");
    return it->second.shape[axis];
}

inline uint64_t skeletonKey(const Json &value)
{
    if (!value.is_string())
        fail("a skeleton key must be a string of 16 hex digits after 0x");
    const std::string text = value.get<std::string>();
    // 18 characters are "0x" plus 16 digits. The fixed length keeps the value within 64 bits, so
    // stoull cannot overflow: "0x00000000000000ff" gives 255.
    if (text.size() != 18 || text.rfind("0x", 0) != 0
        || text.find_first_not_of("0123456789abcdefABCDEF", 2) != std::string::npos)
        fail("a skeleton key must be a string of 16 hex digits after 0x: " + text);
    return std::stoull(text.substr(2), nullptr, 16);
}
} // namespace zaze2kz_builder_detail

inline Zaze2KzBundleContents buildZaze2KzBundleContents(
    const std::map<std::string, NpyArray> &tensors, const nlohmann::ordered_json &model)
{
    using namespace zaze2kz_builder_detail;
    Zaze2KzBundleContents c;
    c.inputAlphabet = alphabet(model, "inputAlphabet");
    c.outputAlphabet = alphabet(model, "outputAlphabet");
    for (const Json &dilation : member(model, "dilations"))
        c.dilations.push_back(integer(dilation, 1, 1 << 20, "a dilation"));

    // A, B and F come from the JSON, the other four from tensor shapes. The tensor calls below
    // check them against each other, so an embedding with a row count other than A fails there.
    const size_t A = c.inputAlphabet.size(), B = c.outputAlphabet.size(), F = c.dilations.size();
    const size_t C = dimension(tensors, "embedding", 1);
    const size_t D = dimension(tensors, "input_conv.weight", 0);
    const size_t E = dimension(tensors, "input_conv.weight", 2);
    const size_t G = dimension(tensors, "head_output.weight", 1);
    c.embeddingDim = uint32_t(C);
    c.channelCount = uint32_t(D);
    c.kernelSize = uint32_t(E);
    c.headDim = uint32_t(G);
    c.embedding = tensor(tensors, "embedding", {A, C});
    c.inputConvWeights = tensor(tensors, "input_conv.weight", {D, C, E});
    c.inputConvBias = tensor(tensors, "input_conv.bias", {D});
    c.inputProjWeights = tensor(tensors, "input_proj.weight", {D, C});
    c.inputProjBias = tensor(tensors, "input_proj.bias", {D});
    c.inputNormGamma = tensor(tensors, "input_norm.weight", {D});
    c.inputNormBeta = tensor(tensors, "input_norm.bias", {D});
    for (size_t l = 0; l < F; ++l) {
        const std::string prefix = "layers." + std::to_string(l) + ".";
        c.layers.push_back(
            {tensor(tensors, prefix + "conv.weight", {D, D, E}), tensor(tensors, prefix + "conv.bias", {D}),
                tensor(tensors, prefix + "norm.weight", {D}), tensor(tensors, prefix + "norm.bias", {D})});
    }
    // Too few layers already fail in the loop above; this catches too many. With three dilations
    // the loop reads layers 0 to 2, and "layers.3.conv.weight" must not exist.
    if (tensors.count("layers." + std::to_string(F) + ".conv.weight"))
        fail("the tensors have more layers than \"dilations\" lists");
    c.headHiddenWeights = tensor(tensors, "head_hidden.weight", {2 * G, D});
    c.headHiddenBias = tensor(tensors, "head_hidden.bias", {2 * G});
    c.headOutputWeights = tensor(tensors, "head_output.weight", {B, G});
    c.headOutputBias = tensor(tensors, "head_output.bias", {B});

    // Words in the reader's order: UTF-8 bytes compared unsigned, a prefix first (std::string's order).
    for (const Json &word : member(model, "words")) {
        // The length is in UTF-8 bytes, not letters: at two bytes for each Cyrillic letter, 127
        // letters (254 bytes) fit and 128 do not.
        const std::string text = member(word, "text").get<std::string>();
        if (text.empty() || text.size() > 255)
            fail("a word must have 1 to 255 bytes: \"" + text + "\"");
        c.words.push_back({text, uint8_t(integer(member(word, "casing"), 0, 3, "casing of " + text)),
            uint8_t(integer(member(word, "frequency"), 0, 255, "frequency of " + text))});
    }
    std::sort(c.words.begin(), c.words.end(), [](const auto &a, const auto &b) { return a.text < b.text; });
    if (c.words.size() >= (size_t(1) << 20))
        fail("a lexicon holds fewer than 1,048,576 words");
    // An id is the word's position after sorting, so this map has to be built after the sort and
    // the list must not be reordered later. The words "b", "a" and "ab" get the ids 2, 0 and 1.
    std::map<std::string, uint32_t> ids;
    for (size_t i = 0; i < c.words.size(); ++i) {
        if (!ids.emplace(c.words[i].text, uint32_t(i)).second)
            fail("word listed twice: " + c.words[i].text);
    }
    const auto idOf = [&](const Json &text) {
        // A value that is not a string takes the same path as an unknown word, so both fail with
        // the offending JSON in the message.
        const auto it = text.is_string() ? ids.find(text.get<std::string>()) : ids.end();
        if (it == ids.end())
            fail("not a lexicon word: " + text.dump());
        return it->second;
    };

    // The skeletons, bigrams and capitalisation lists may be absent and then count as empty,
    // unlike the words and dilations, which member() demands.
    for (const Json &skeleton : model.value("skeletons", Json::array())) {
        Zaze2KzBundleContents::Skeleton entry {skeletonKey(member(skeleton, "key")), {}};
        // Postings keep the order of the JSON list; they are neither sorted nor stripped of
        // repeats.
        for (const Json &word : member(skeleton, "words"))
            entry.postings.push_back(int32_t(idOf(word)));
        if (entry.postings.size() > 65535)
            fail("a skeleton lists at most 65,535 words");
        c.skeletons.push_back(std::move(entry));
    }
    // Sorting comes first because the duplicate check below compares only neighbours.
    std::sort(c.skeletons.begin(), c.skeletons.end(), [](const auto &a, const auto &b) { return a.key < b.key; });
    for (size_t i = 1; i < c.skeletons.size(); ++i) {
        if (c.skeletons[i].key == c.skeletons[i - 1].key)
            fail("skeleton key listed twice");
    }

    // The map does two jobs: it refuses a second strength for the same pair, and it yields the
    // bigrams in ascending key order for the assign below.
    std::map<uint64_t, uint8_t> bigrams;
    for (const Json &bigram : model.value("bigrams", Json::array())) {
        if (!bigram.is_array() || bigram.size() != 3)
            fail("a bigram is [previous, current, strength]");
        const uint64_t key = packZaze2KzPairKey(idOf(bigram[0]), idOf(bigram[1]));
        if (!bigrams.emplace(key, uint8_t(integer(bigram[2], 0, 255, "a bigram strength"))).second)
            fail("bigram listed twice: " + bigram.dump());
    }
    c.bigrams.assign(bigrams.begin(), bigrams.end());
    // Repeated pairs are merged here, not refused as in the bigrams, since they carry no value
    // that could conflict. unique() drops only adjacent repeats, hence the sort: keys 7, 3, 7
    // become 3, 7.
    const auto pairs = [&](const char *key) {
        std::vector<uint64_t> keys;
        for (const Json &pair : model.value(key, Json::array())) {
            if (!pair.is_array() || pair.size() != 2)
                fail(std::string("an entry of \"") + key + "\" is [first, second]");
            keys.push_back(packZaze2KzPairKey(idOf(pair[0]), idOf(pair[1])));
        }
        std::sort(keys.begin(), keys.end());
        keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
        return keys;
    };
    c.capitaliseAfterPairs = pairs("capitaliseAfter");
    c.capitaliseBeforePairs = pairs("capitaliseBefore");
    return c;
}
