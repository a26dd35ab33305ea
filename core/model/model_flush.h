// Flushes of the deformable model manager that the skeleton manager runs before freeing skeletons.
#pragma once

// Frees every deformable model and clears the manager's marks.
void flushDeformableModels();
