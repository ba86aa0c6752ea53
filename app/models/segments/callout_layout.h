#pragma once

// The block a tag callout is drawn as.
enum class CalloutLayout {
    Quote,
    Subheading,
    Lead,
    Conclusion,
    Code,
    Poem,
    Dialogue,
    Story,
    Task,
    Table,
    Flowing,
};
