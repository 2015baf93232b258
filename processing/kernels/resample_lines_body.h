// The zoom's loops over lines of doubles (resample.h's LineKernels and add_row), kLanes elements
// a step, built once per level inside the includer's namespace after resample_lanes_body.h; the
// last elements one at a time. Each element takes the one-at-a-time forms' operations.

struct Lines {
  // kLanes elements of a line from k, through the index table i (null: straight; loads beat a
  // gather here), and of a Spread.
  template <size_t... I>
  static Doubles line_lanes(const double* line, const int32_t* i, int k,
                            std::index_sequence<I...>) {
    if (i == nullptr) return load_vector<Doubles>(line + k);
    return Doubles{line[i[k + I]]...};
  }
  static Doubles line_lanes(const double* line, const int32_t* i, int k) {
    return line_lanes(line, i, k, std::make_index_sequence<kLanes>());
  }
  static Doubles spread_lanes(const Spread& s, int k) {
    return s.step == 0 ? splat<Doubles>(s.v[0]) : load_vector<Doubles>(s.v + k);
  }

  template <class Pixel>
  static void blend_row(Pixel* out, int n, const double* l0, const int32_t* i0, Spread w0,
                        const double* l1, const int32_t* i1, Spread w1) {
    int k = 0;
    for (; k + kLanes <= n; k += kLanes) {
      const Doubles a = spread_lanes(w0, k) * line_lanes(l0, i0, k);
      const Doubles b = spread_lanes(w1, k) * line_lanes(l1, i1, k);
      store_pixels(out + k, a + b);
    }
    for (; k < n; k++)
      store_pixel(out[k],
                  w0[k] * vistelmo::line_at(l0, i0, k) + w1[k] * vistelmo::line_at(l1, i1, k));
  }

  static void add_row(double* sum, int n, const double* line, const int32_t* i) {
    int k = 0;
    for (; k + kLanes <= n; k += kLanes)
      store_vector(sum + k, load_vector<Doubles>(sum + k) + line_lanes(line, i, k));
    for (; k < n; k++) sum[k] += vistelmo::line_at(line, i, k);
  }

  template <class Pixel>
  static void average_row(Pixel* out, int n, const double* sum, Spread count, Spread inverse) {
    int k = 0;
    if (inverse.v != nullptr) {
      for (; k + kLanes <= n; k += kLanes)
        store_pixels(out + k, load_vector<Doubles>(sum + k) * spread_lanes(inverse, k));
      for (; k < n; k++) store_pixel(out[k], sum[k] * inverse[k]);
      return;
    }
    for (; k + kLanes <= n; k += kLanes)
      store_pixels(out + k, load_vector<Doubles>(sum + k) / spread_lanes(count, k));
    for (; k < n; k++) store_pixel(out[k], sum[k] / count[k]);
  }
};
