/*
 *  variates: draws built on R's generator, and densities. Each public
 *  function's contract is in inst/include/monofit.h, the header that callers
 *  include; rpg's is below.
 *
 *  The draws (rtnorm, rpg, rmvnorm, rwish) neither load nor save R's random
 * state: their caller brackets them with GetRNGstate() and PutRNGstate().
 * Nothing here allocates; outputs and scratch come from the caller.
 *
 *  Flat matrices hold entry (i, j) of an n-column matrix at i * n + j. Where
 *  one triangle is read it is the one with j <= i; a block that R fills
 *  column by column is therefore read transposed.
 */
#ifndef MONOFIT_VARIATES_H
#define MONOFIT_VARIATES_H

#include <R_ext/Visibility.h>

/* The library's exported names (the shared object hides the rest). */
extern "C" {
attribute_visible double rtnorm(double mean, double sd, double lower,
                                double upper);

/* PG(b, c) for a whole number b >= 1 (polyagamma.cpp); internal. */
double rpg(int b, double c);
/* The .C entry the tests draw PG(b, c[i]) through; it alone brackets its
 * draws with GetRNGstate() and PutRNGstate(). */
void rpg_draws(int *n, int *b, double *c, double *out);

attribute_visible void rmvnorm(const double *mean, const double *factor, int n,
                               double *z, double *out);
attribute_visible void rwish(int df, const double *factor, int n, double *z,
                             double *x, const double *mean, double *out);

attribute_visible double quform(const double *x, const double *mat, int n);
attribute_visible double biform(const double *x, double **mat, const double *y,
                                int n);
attribute_visible double dmvnorm(const double *x, const double *mean,
                                 const double *prec, int n, double logdet,
                                 double *scratch, int give_log);
}

#endif
