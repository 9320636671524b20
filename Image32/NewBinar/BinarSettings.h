#pragma once
// The settings of the binarizer: the user's section "Binarization" below the
// application key.

struct CBinarSettings {
    // Move a strip's threshold toward its single cluster.
    bool FitToSingleCluster = false;
    // Every column gets PredefinedThreshold (0..255); the analysis still runs.
    bool UsePredefinedThreshold = false;
    int PredefinedThreshold = 128;
    // Otherwise ThresholdDelta is added to every column threshold.
    bool ShouldCorrectThreshold = false;
    int ThresholdDelta = 0;

    // Read now from the registry, PredefinedThreshold clamped to 0..255.
    static CBinarSettings Read();
};
