// gen_audio_picture_goldens: renders the golden audio picture scenes
// (tests/support/ZAudioPictureScenes.h) and writes each as
// FOLDER/<name>.png. Run by hand after a deliberate change of the waveform
// or spectrogram pictures, then look at them before committing.
#include <cstdio>
#include <string>

#include "core/ZException.h"
#include "support/ZAudioPictureScenes.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gen_audio_picture_goldens FOLDER\n");
    return 2;
  }
  int status = 0;
  for (const ZAudioPictureScene& scene : ZAudioPictureScenes()) {
    try {
      ZBitmap bitmap;
      ZRenderAudioPictureScene(scene, bitmap);
      const std::string path = std::string(argv[1]) + "/" + scene.Name + ".png";
      bitmap.SavePNG(ZStringT<60>(path.c_str()));
      std::printf("%s\n", path.c_str());
    } catch (const ZException&) {
      std::fprintf(stderr, "%s: could not render\n", scene.Name);
      status = 1;
    }
  }
  return status;
}
