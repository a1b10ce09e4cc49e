def scaled(run): raise NotImplementedError
