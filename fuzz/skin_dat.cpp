// skin.dat: what reads, written and read again, is the same skin.
#include "fuzz/FuzzTarget.h"
#include "platform/base/Exception.h"
#include "skins/SkinDat.h"

KURALO_FUZZ_TARGET(skin_dat) {
    const std::string path = kuralo_fuzz::ScratchFile("skin.dat", input);
    TSkinDat dat;
    try {
        ReadSkinDat(path, dat);
    } catch (const EConvertError&) {
        return;  // a line 2-9 that is no integer
    }
    WriteSkinDat(path, dat);
    TSkinDat again;
    ReadSkinDat(path, again);
    FUZZ_CHECK(again.Name == dat.Name);
    FUZZ_CHECK(again.Button1Top == dat.Button1Top && again.Button1Left == dat.Button1Left);
    FUZZ_CHECK(again.Button2Top == dat.Button2Top && again.Button2Left == dat.Button2Left);
    FUZZ_CHECK(again.Button3Top == dat.Button3Top && again.Button3Left == dat.Button3Left);
    FUZZ_CHECK(again.TitleColor == dat.TitleColor && again.CaptionColor == dat.CaptionColor);
}
