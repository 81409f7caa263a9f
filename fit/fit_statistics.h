// The statistics a fit's answer rests on: the Student t quantile of a 95 % interval,
// the inverse of a normal matrix that tells a flat direction from a determined one,
// and the runs test on the signs of the residuals.
#pragma once

#include <vector>

namespace zan {

/// The two-sided 95 % quantile of Student's t with dof degrees of freedom (12.706 for
/// one, 1.960 in the limit). REQUIRES: dof >= 1.
double t_quantile_95(int dof);

/// Inverts the symmetric positive semi-definite n x n matrix a (row-major) in place.
/// Each direction is judged on the matrix scaled to a unit diagonal: a column whose
/// part not explained by the others is below 1e-10 of itself (a parameter that moves
/// nothing, or only what others move already) is flat; its rows and columns of the
/// inverse are NaN and the others are the inverse of the matrix without it. Returns
/// the flags, true for a flat column.
std::vector<bool> invert_normal_matrix(std::vector<double>& a, int n);

/// The runs test (Wald-Wolfowitz) on the signs of the residuals, in point order:
/// the number of runs of one sign against the number expected of independent noise,
/// as a standard score. Strongly negative (too few runs): the residuals follow a
/// shape rather than noise. 0 when there are too few of either sign to judge.
double runs_score(const std::vector<double>& residuals);

}  // namespace zan
