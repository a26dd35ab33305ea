// The projector's film lights the hall's far wall in the real program on the demo tree: with the reel on
// the projector from the start, the set's spot through the screen filter carries the playing film onto the
// wall's backdrop, so two frames a sixteenth of a second apart differ where that spot falls.
#include "core/math/matrix.h"
#include "core/set/set.h"
#include "tests/fixtures/backdrop_render.h"
#include "tests/fixtures/demo_run_tree.h"
#include "tests/fixtures/demo_set_backdrops.h"
#include "tests/fixtures/headless_run.h"
#include "tests/fixtures/png_reader.h"
#include "tests/fixtures/run_checks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kPixels = kBackdropWidth * kBackdropHeight;

// Whether a world point lies inside the spot's square cone (its axis the third column of its turn, its
// half width the projection scale 18 / field of view times the distance along it), with `margin` more on
// every side.
bool insideSpot(const C3DSLight& light, const CVector& p, float margin) {
    CMatrix m;
    m.fromEulerAngles(light.angles);
    const CVector away = p - light.position;
    const float z = away.x * m.m[2] + away.y * m.m[5] + away.z * m.m[8];
    if (z <= 0.0f) return false;
    const float x = away.x * m.m[0] + away.y * m.m[3] + away.z * m.m[6];
    const float y = away.x * m.m[1] + away.y * m.m[4] + away.z * m.m[7];
    const float half = z * 18.0f / light.fieldOfView + margin;
    return std::fabs(x) < half && std::fabs(y) < half;
}

// In a child (the set and world grid are process-wide): bakes the tree's backdrops again (the same bytes
// as its own) and writes, for the camera of that index, a byte per pixel: 2 where its backdrop shows a
// point inside the film's spot, 1 where it shows one within a unit of it, 0 elsewhere.
bool bakeAndMaskApart(const std::string& root, int camera, const std::string& maskFile) {
    const pid_t pid = fork();
    if (pid == 0) {
        std::vector<SBackdropRender> renders;
        if (!writeSetBackdrops(root, "demo.set", nullptr, &renders) ||
            static_cast<int>(renders.size()) <= camera)
            _exit(1);
        const C3DSLight* film = nullptr;
        for (int i = 0; i < gSet->lightCount; ++i)
            if (std::strcmp(gSet->lights[i].name, "filmLight") == 0) film = &gSet->lights[i];
        if (!film) _exit(2);
        std::string mask(kPixels, '\0');
        for (int i = 0; i < kPixels; ++i) {
            if (!renders[camera].depth[i]) continue;
            const CVector& p = renders[camera].point[i];
            mask[i] = insideSpot(*film, p, 0.0f) ? 2 : insideSpot(*film, p, 1.0f) ? 1 : 0;
        }
        std::ofstream out(maskFile, std::ios::binary);
        out << mask;
        _exit(out.flush() ? 0 : 3);
    }
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Pixels that differ between two frames a sixteenth of a second apart: inside the spot, on its rim and
// elsewhere, with the spot's size.
struct SFrameChange {
    int spot = 0, inside = 0, rim = 0, outside = 0;
};

class FilmLightEndToEnd : public DemoRunTest {
  protected:
    FilmLightEndToEnd() : DemoRunTest("film-light-e2e", false) {}
    SFrameChange change(const std::string& mask) {
        SFrameChange c;
        std::ofstream(root_ / "film-input.txt", std::ios::binary) << "80 keydown 28\n" // START
                                                                     "83 keyup 28\n"
                                                                     "360 dump film1.png\n"
                                                                     "361 dump film2.png\n"
                                                                     "362 close\n";
        EXPECT_EQ(runProgram((root_ / "film-input.txt").string(), 300), 0) << log();
        SPngImage first, second;
        if (!readStoredPng((root_ / "film1.png").string(), first) ||
            !readStoredPng((root_ / "film2.png").string(), second) ||
            first.pixels.size() != static_cast<size_t>(kPixels) ||
            second.pixels.size() != first.pixels.size())
            return c;
        for (size_t i = 0; i < first.pixels.size(); ++i) {
            c.spot += mask[i] == 2;
            if (first.pixels[i] == second.pixels[i]) continue;
            (mask[i] == 2 ? c.inside : mask[i] == 1 ? c.rim : c.outside) += 1;
        }
        return c;
    }
};

TEST_F(FilmLightEndToEnd, TheFilmsLightMovesOnTheHallsFarWallWhileItPlays) {
    const std::string root = root_.string();
    const std::string maskFile = root + "/film-mask.bin";
    ASSERT_TRUE(bakeAndMaskApart(root, 0, maskFile));
    const std::string mask = readWholeFile(maskFile);
    ASSERT_EQ(mask.size(), static_cast<size_t>(kPixels));

    // The reel where the demo leaves it, off the projector: the spot shows the screen's still picture.
    const SFrameChange still = change(mask);
    ASSERT_GT(still.spot, 5000) << "the door camera sees the film's spot on the wall";
    // The reel on the projector from the start: the film plays as the mission begins.
    const std::string missionFile = root + "/world/AWAKENING.msn";
    std::string mission = readWholeFile(missionFile);
    ASSERT_TRUE(setMissionRow(mission, "CFilmReel", "Reel1", "location", "0,4,2,6"));
    std::ofstream(missionFile, std::ios::binary) << mission;
    const SFrameChange film = change(mask);

    // The film's bright band moves 15 of the screen's 128 rows a frame: a good share of the spot changes,
    // where the still picture changed next to nothing. Elsewhere only the figures that move (the walker, the
    // ceiling's drips) change a few pixels.
    EXPECT_GT(film.inside, film.spot / 10) << "of " << film.spot;
    EXPECT_LT(still.inside, film.inside / 20) << "of " << still.spot;
    EXPECT_LT(film.outside, film.inside / 20) << film.inside << " inside, " << film.rim << " on the rim";
}

} // namespace
