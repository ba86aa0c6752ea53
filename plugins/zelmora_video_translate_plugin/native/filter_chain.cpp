/*
 * Parses a textual filter chain between two filters already in the graph, then configures the
 * whole graph.
 */
#include "plugins/zelmora_video_translate_plugin/native/filter_chain.h"

extern "C" {
#include <libavutil/mem.h>
}

namespace media {

void linkFilterChain(AVFilterGraph &graph, AVFilterContext *source, AVFilterContext *sink, const std::string &chain)
{
    InOut outputs(avfilter_inout_alloc());
    InOut inputs(avfilter_inout_alloc());
    if (!outputs || !inputs)
        throw Error(errorText(AVERROR(ENOMEM)));
    outputs->name = av_strdup("in");
    outputs->filter_ctx = source;
    inputs->name = av_strdup("out");
    inputs->filter_ctx = sink;
    // The parser takes both lists and hands back what it left unlinked, so the owners let go first
    // and the rest is freed before check can throw.
    AVFilterInOut *in = inputs.release();
    AVFilterInOut *out = outputs.release();
    const int parsed = avfilter_graph_parse_ptr(&graph, chain.c_str(), &in, &out, nullptr);
    avfilter_inout_free(&in);
    avfilter_inout_free(&out);
    check(parsed);
    check(avfilter_graph_config(&graph, nullptr));
}

} // namespace media
