// The body of one yEnc kernel, included by YencKernel.cpp once per vector
// width: YK_NAME names the function; with YK_WIDTH > 0, YK_PLAIN_MASK(p, d)
// decodes YK_WIDTH plain bytes from p to d and gives the bit mask of the
// '=', CR and LF among them.
// No include guard: this file is meant to be included several times.

TYencKernelRun YK_NAME(const unsigned char *Src, size_t SrcLen, unsigned char *Dst, size_t DstRoom,
                       TYencKernelState &State, size_t LineBudget) {
  size_t i = 0, o = 0, lines = 0;
  bool escape = State.Escape;
  bool lineStart = State.LineStart;
  while (i < SrcLen) {
#if YK_WIDTH > 0
    if (!escape) {
      // Plain runs, a vector at a time; the first special byte ends the run.
      while (i + YK_WIDTH <= SrcLen && DstRoom - o >= YK_WIDTH) {
        const unsigned mask = YK_PLAIN_MASK(Src + i, Dst + o);
        if (mask == 0) {
          i += YK_WIDTH;
          o += YK_WIDTH;
          lineStart = false;
          continue;
        }
        const unsigned k = unsigned(__builtin_ctz(mask));
        i += k;
        o += k;
        if (k)
          lineStart = false;
        break;
      }
      if (i >= SrcLen)
        break;
    }
#endif
    const unsigned char c = Src[i];
    if (c == '\n') {
      ++i;
      lineStart = true;
      if (++lines >= LineBudget)
        break;
      continue;
    }
    if (c == '\r') {
      ++i;
      continue;
    }
    if (c == '=') {
      if (lineStart)
        break; // maybe a control line: the caller looks
      ++i;
      // The common case: the escaped byte follows at once.
      if (i < SrcLen && o < DstRoom) {
        const unsigned char e = Src[i];
        if (e != '\n' && e != '\r' && e != '=') {
          Dst[o++] = static_cast<unsigned char>(e - 106);
          ++i;
          escape = false;
          continue;
        }
      }
      escape = true; // CR and LF between an escape and its byte are walked over
      continue;
    }
    if (o >= DstRoom)
      break;
    Dst[o++] = static_cast<unsigned char>(c - (escape ? 106 : 42));
    ++i;
    escape = false;
    lineStart = false;
  }
  State.Escape = escape;
  State.LineStart = lineStart;
  return {i, o, lines};
}
