/*
 *  monofit_engine: the fast engine's .Call entry. engine_run() in R/engine.R
 *  checks and coerces every field first, so this reads them as they are:
 *    model     list: y (double n), X (double n x P), weights (NULL or double
 *              n), term (integer P), K (integer), intercept_mean,
 *              intercept_var, noise_shape, noise_rate (double 1), slab_shape,
 *              slab_rate, zero_prob_a, zero_prob_b (double K), coef_var
 *              (double P), pair, broken_pair, broken_shift,
 *              broken_marginal, residual (logical 1), pair_reach,
 *              shift_width, shift_every, marginal_every, marginal_reps
 *              (integer 1),
 *              family
 *              (list: kind (integer), trials (NULL or double n), df,
 *              sample_df, df_a, df_b, size, offset (NULL or double n))
 *    schedule  integer: n_iter, thin, burnin
 *    init      list: intercept, noise_var (double 1), coef (double P),
 *              slab_var, zero_prob (double K)
 *  and returns the list of engine_run(): the stored draws (with df when
 *  the family samples it) and the state.
 *  Every output is allocated here, before the run.
 */
#include <cstddef>
#include <cstring>

#include "host/host.h"
#include "sampler/engine.h"
#include "sampler/sampler.h"

namespace {

SEXP field(SEXP list, const char *name) {
  SEXP names = Rf_getAttrib(list, R_NamesSymbol);
  for (R_xlen_t i = 0; i < Rf_xlength(list); i++)
    if (!strcmp(CHAR(STRING_ELT(names, i)), name)) return VECTOR_ELT(list, i);
  Rf_error("monofit_engine: no field '%s'", name);
}

double real(SEXP list, const char *name) { return REAL(field(list, name))[0]; }

const double *reals_or_null(SEXP list, const char *name) {
  SEXP v = field(list, name);
  return Rf_isNull(v) ? nullptr : REAL(v);
}

bool flag(SEXP list, const char *name) {
  return LOGICAL(field(list, name))[0] == TRUE;
}

SEXP matrix(SEXPTYPE type, int nrow, int ncol) {
  return Rf_allocMatrix(type, nrow, ncol);
}

void set_names(SEXP list, const char **names, int n) {
  SEXP nm = PROTECT(Rf_allocVector(STRSXP, n));
  for (int i = 0; i < n; i++) SET_STRING_ELT(nm, i, Rf_mkChar(names[i]));
  Rf_setAttrib(list, R_NamesSymbol, nm);
  UNPROTECT(1);
}

std::ptrdiff_t stored_draws(int n_iter, int thin, int burnin) {
  if (thin < 1 || n_iter < 1) return 0;
  int b = burnin < 0 ? 0 : burnin > n_iter ? n_iter : burnin;
  return n_iter / thin - b / thin;
}

}  // namespace

extern "C" SEXP monofit_engine(SEXP model, SEXP schedule, SEXP init) {
  const int n_iter = INTEGER(schedule)[0], thin = INTEGER(schedule)[1],
            burnin = INTEGER(schedule)[2];
  SEXP X = field(model, "X");
  EngineModel m;
  m.n = Rf_length(field(model, "y"));
  m.P = Rf_ncols(X);
  m.K = INTEGER(field(model, "K"))[0];
  m.y = REAL(field(model, "y"));
  m.X = REAL(X);
  m.w = reals_or_null(model, "weights");
  m.term = INTEGER(field(model, "term"));
  m.intercept_mean = real(model, "intercept_mean");
  m.intercept_var = real(model, "intercept_var");
  m.noise_shape = real(model, "noise_shape");
  m.noise_rate = real(model, "noise_rate");
  m.slab_shape = REAL(field(model, "slab_shape"));
  m.slab_rate = REAL(field(model, "slab_rate"));
  m.zero_prob_a = REAL(field(model, "zero_prob_a"));
  m.zero_prob_b = REAL(field(model, "zero_prob_b"));
  m.coef_var = REAL(field(model, "coef_var"));
  m.pair_move = flag(model, "pair");
  m.pair_reach = INTEGER(field(model, "pair_reach"))[0];
  m.broken_pair = flag(model, "broken_pair");
  m.shift_width = INTEGER(field(model, "shift_width"))[0];
  m.shift_every = INTEGER(field(model, "shift_every"))[0];
  m.broken_shift = flag(model, "broken_shift");
  m.marginal_every = INTEGER(field(model, "marginal_every"))[0];
  m.marginal_reps = INTEGER(field(model, "marginal_reps"))[0];
  m.broken_marginal = flag(model, "broken_marginal");
  m.residual = flag(model, "residual");
  SEXP fam = field(model, "family");
  FamilyData &f = m.family;
  f.kind = INTEGER(field(fam, "kind"))[0];
  f.n = m.n;
  f.y = m.y;
  f.trials = reals_or_null(fam, "trials");
  f.prior_w = m.w;
  f.df = real(fam, "df");
  f.sample_df = LOGICAL(field(fam, "sample_df"))[0] == TRUE;
  f.df_a = real(fam, "df_a");
  f.df_b = real(fam, "df_b");
  f.size = real(fam, "size");
  f.offset = reals_or_null(fam, "offset");
  f.latent = (double *)R_alloc(m.n > 0 ? m.n : 1, 8);
  for (int i = 0; i < m.n; i++) f.latent[i] = 1.0;

  const int S = (int)stored_draws(n_iter, thin, burnin), P = m.P, K = m.K;
  /* df only when sampled; latent_sum (n) for the Student-t */
  const char *out_names[] = {"intercept", "coef",      "zero_flags", "slab_var",
                             "zero_prob", "noise_var", "deviance",   "state",
                             "df",        "latent_sum"};
  const bool student = f.kind == FAMILY_STUDENT;
  const int n_out = student ? 10 : 8;
  SEXP out = PROTECT(Rf_allocVector(VECSXP, n_out));
  set_names(out, out_names, n_out);
  if (student) {
    SET_VECTOR_ELT(out, 8, Rf_allocVector(REALSXP, f.sample_df ? S : 0));
    SET_VECTOR_ELT(out, 9, Rf_allocVector(REALSXP, m.n));
    for (int i = 0; i < m.n; i++) REAL(VECTOR_ELT(out, 9))[i] = 0;
  }
  SET_VECTOR_ELT(out, 0, Rf_allocVector(REALSXP, S));
  SET_VECTOR_ELT(out, 1, matrix(REALSXP, S, P));
  SET_VECTOR_ELT(out, 2, matrix(INTSXP, S, P));
  SET_VECTOR_ELT(out, 3, matrix(REALSXP, S, K));
  SET_VECTOR_ELT(out, 4, matrix(REALSXP, S, K));
  SET_VECTOR_ELT(out, 5, Rf_allocVector(REALSXP, S));
  SET_VECTOR_ELT(out, 6, Rf_allocVector(REALSXP, S));
  const char *state_names[] = {"intercept", "coef",      "slab_var",
                               "zero_prob", "noise_var", "zero_flags"};
  SEXP state = Rf_allocVector(VECSXP, 6);
  SET_VECTOR_ELT(out, 7, state);
  set_names(state, state_names, 6);
  SET_VECTOR_ELT(state, 0, Rf_ScalarReal(real(init, "intercept")));
  SET_VECTOR_ELT(state, 1, Rf_duplicate(field(init, "coef")));
  SET_VECTOR_ELT(state, 2, Rf_duplicate(field(init, "slab_var")));
  SET_VECTOR_ELT(state, 3, Rf_duplicate(field(init, "zero_prob")));
  SET_VECTOR_ELT(state, 4, Rf_ScalarReal(real(init, "noise_var")));
  SET_VECTOR_ELT(state, 5, Rf_allocVector(INTSXP, P));

  EngineState st;
  st.intercept = real(init, "intercept");
  st.noise_var = real(init, "noise_var");
  st.coef = REAL(VECTOR_ELT(state, 1));
  st.zero_flags = INTEGER(VECTOR_ELT(state, 5));
  st.slab_var = REAL(VECTOR_ELT(state, 2));
  st.zero_prob = REAL(VECTOR_ELT(state, 3));
  for (int j = 0; j < P; j++)
    st.zero_flags[j] = m.term[j] > 0 && st.coef[j] == 0.0;

  EngineDraws d;
  d.S = S;
  d.intercept = REAL(VECTOR_ELT(out, 0));
  d.coef = REAL(VECTOR_ELT(out, 1));
  d.zero_flags = INTEGER(VECTOR_ELT(out, 2));
  d.slab_var = REAL(VECTOR_ELT(out, 3));
  d.zero_prob = REAL(VECTOR_ELT(out, 4));
  d.noise_var = REAL(VECTOR_ELT(out, 5));
  d.deviance = REAL(VECTOR_ELT(out, 6));
  d.df = f.sample_df ? REAL(VECTOR_ELT(out, 8)) : nullptr;
  d.latent_sum = student ? REAL(VECTOR_ELT(out, 9)) : nullptr;

  engine_run(m, st, d, n_iter, thin, burnin);

  REAL(VECTOR_ELT(state, 0))[0] = st.intercept;
  REAL(VECTOR_ELT(state, 4))[0] = st.noise_var;
  UNPROTECT(1);
  return out;
}
