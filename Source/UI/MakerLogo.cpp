#include "UI/MakerLogo.h"

// A monogram with a slanted bar between the letters, in a square frame.
const char* const maker_logo_svg = R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 256 256">
  <path fill="#929292" fill-rule="evenodd" d="M0 0H256V256H0Z M20 20V236H236V20Z"/>
  <path fill="#929292" fill-rule="evenodd" d="M44 128a36 56 0 1 0 72 0a36 56 0 1 0 -72 0Z M62 128a18 38 0 1 0 36 0a18 38 0 1 0 -36 0Z"/>
  <path fill="#929292" d="M112 184H130L150 72H132Z"/>
  <path fill="#929292" d="M146 72H166L184 160L202 72H222L194 184H174Z"/>
</svg>
)svg";
