// For the suites: the age labels of the entries of the default form's two ages at three pictures each.
export const TWO_AGES_BY_THREE = ['青年-1', '青年-2', '青年-3', '轻熟-1', '轻熟-2', '轻熟-3'];
